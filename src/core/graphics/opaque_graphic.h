#pragma once

#include "core/graphics/base_graphic.h"

namespace velmora {

// A graphic whose type is not registered (a plug-in that is missing or failed
// to load). It keeps the record it was loaded from and writes it back
// unchanged, so saving a page never deletes it; edits made in the editor (move,
// resize, flags) are written over the kept record.
class OpaqueGraphic : public BaseGraphic
{
public:
    explicit OpaqueGraphic(const QString &type, double x = 0, double y = 0, double width = 100, double height = 100);

    bool isOpaque() const override { return true; }
    QJsonObject toJSON() const override;
    const QJsonObject &originalRecord() const { return m_record; }

protected:
    Status loadRecord(const QJsonObject &record, const GraphicFactory &factory, int depth,
                      const QStringList &ancestorIds) override;

private:
    QJsonObject m_record;
    QJsonObject m_loadedConfig; // the stored config right after loading (shared, not copied)
    int m_loadedVersion = 0;
};

} // namespace velmora
