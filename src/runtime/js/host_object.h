#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "core/base/result.h"

namespace velmora {

// What a host function receives from script code. `args` are converted values
// (script functions arrive as JsFunctionRef, promises as JsPromiseRef); `texts`
// holds the arguments as the script language prints them, filled only for
// functions declared with wantsText.
struct HostCall
{
    QVariantList args;
    QStringList texts;

    QVariant arg(int index) const { return index < args.size() ? args.at(index) : QVariant(); }
    bool has(int index) const { return index < args.size() && args.at(index).isValid(); }
};

// A native function offered to script code. A failure becomes a script Error
// carrying the error text.
struct HostFunction
{
    std::function<Result<QVariant>(const HostCall &)> call;
    bool wantsText = false;
};

// Describes an object built for each run: data values, native functions, nested
// objects and references to the run's own platform globals (such as Math).
class HostObject
{
public:
    struct PlatformGlobal
    {
        QString name;
    };
    using Member = std::variant<QVariant, HostFunction, std::shared_ptr<HostObject>, PlatformGlobal>;

    HostObject &value(const QString &name, QVariant value);
    HostObject &function(const QString &name, HostFunction fn);
    HostObject &function(const QString &name, std::function<Result<QVariant>(const HostCall &)> fn);
    HostObject &object(const QString &name, HostObject child);
    HostObject &platformGlobal(const QString &name, const QString &globalName);
    // Adds every member of `other`, replacing members of the same name.
    HostObject &merge(const HostObject &other);

    const std::vector<std::pair<QString, Member>> &members() const { return m_members; }
    bool contains(const QString &name) const;

private:
    HostObject &set(const QString &name, Member member);
    std::vector<std::pair<QString, Member>> m_members;
};

} // namespace velmora
