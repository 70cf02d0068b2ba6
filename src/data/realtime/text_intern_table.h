#pragma once

#include "protocol/tag_key.h"

#include <QByteArrayView>
#include <QString>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora::realtime {

// One shared text per distinct string seen on the wire (tag ids, names,
// quality codes), so a value stream of known tags allocates no strings.
// `Text` is QString or TagKey (which also keeps the id's hash). The table is a
// cache: past its bound it starts afresh, and texts already handed out stay
// valid (they are implicitly shared).
//
// Batches list the same tags in the same order again and again, so the
// caller may name the text's position (`ordinal`): the text last seen there is
// checked first, which spares the hash lookup for a repeating stream.
template<typename Text>
class InternTable
{
public:
    static constexpr std::size_t MAX_TEXTS = 100000;
    static constexpr std::size_t MAX_ORDINALS = 4096;

    // `utf8` must be valid UTF-8 without JSON escapes.
    const Text &intern(QByteArrayView utf8, std::size_t ordinal = 0)
    {
        const std::string_view key(utf8.data(), std::size_t(utf8.size()));
        const bool remembered = ordinal < MAX_ORDINALS;
        if (remembered && ordinal < m_recent.size() && m_recent[ordinal] && m_recent[ordinal]->first == key)
            return m_recent[ordinal]->second;
        auto it = m_texts.find(key);
        if (it == m_texts.end()) {
            if (m_texts.size() >= MAX_TEXTS) {
                m_texts.clear();
                m_recent.clear();
            }
            it = m_texts.emplace(std::string(key), Text(QString::fromUtf8(utf8))).first;
        }
        if (remembered) {
            if (ordinal >= m_recent.size())
                m_recent.resize(ordinal + 1, nullptr);
            m_recent[ordinal] = &*it;
        }
        return it->second;
    }
    std::size_t size() const { return m_texts.size(); }

private:
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
    };
    using Texts = std::unordered_map<std::string, Text, Hash, std::equal_to<>>;
    Texts m_texts;
    std::vector<const typename Texts::value_type *> m_recent; // nodes stay put until the table is cleared
};

} // namespace velmora::realtime
