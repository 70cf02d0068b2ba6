#pragma once

#include "core/base/result.h"
#include "core/graphics/runtime_overlay.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class BaseGraphic;
class GraphicFactory;
using GraphicPtr = std::shared_ptr<BaseGraphic>;

// What a graphic needs from the page it sits on. The page sets it when the
// graphic joins and clears it when it leaves; the graphic never owns it.
class GraphicPageContext
{
public:
    virtual ~GraphicPageContext() = default;
    virtual void playEnterAnimation(BaseGraphic &graphic) = 0;
    virtual void stopEnterAnimation(const QString &graphicId) = 0;
};

struct DataAction
{
    QString type; // "setProperty", "setStyle", "setAnimation", "triggerAction"
    QString target;
    QJsonValue value;
};

// One live value handed to a graphic by the binding layer.
struct DataInput
{
    QString source; // e.g. "binding:<tagId>"
    QJsonValue value;
    std::vector<DataAction> actions;
    std::optional<QString> quality;
    std::optional<QString> alarmSeverity;
};

// The object behind every item on a page: its stored configuration (the
// graphic record), path-based property access, geometry, hit tests and the
// runtime overlay for live data. Graphic types derive from it.
class BaseGraphic
{
public:
    // Children nested deeper than this are refused on load.
    static constexpr int MAX_CHILD_DEPTH = 32;

    explicit BaseGraphic(const QString &type, double x = 0, double y = 0, double width = 100, double height = 100);
    virtual ~BaseGraphic();
    BaseGraphic(const BaseGraphic &) = delete;
    BaseGraphic &operator=(const BaseGraphic &) = delete;

    // Identity. `id` and `type` are mirrored into config.id and config.type.
    const QString &id() const { return m_id; }
    void setId(const QString &id);
    const QString &type() const { return m_type; }
    void setType(const QString &type);
    // Empty when no factory set it; the record then says "1.0".
    const QString &version() const { return m_version; }
    void setVersion(const QString &version) { m_version = version; }
    // Name of the drawing component of a component-rendered type, with the
    // category prefix once the factory created the graphic; empty otherwise.
    const QString &componentName() const { return m_componentName; }
    void setComponentName(const QString &name) { m_componentName = name; }

    const QJsonObject &config() const { return m_config; }
    const std::optional<QJsonObject> &events() const { return m_events; }
    const std::optional<QJsonObject> &dataSource() const { return m_dataSource; }
    const std::optional<QJsonObject> &animation() const { return m_animation; }
    const std::vector<GraphicPtr> &children() const { return m_children; }
    void setChildren(std::vector<GraphicPtr> children);

    GraphicPageContext *pageContext() const { return m_pageContext; }
    void setPageContext(GraphicPageContext *context) { m_pageContext = context; }

    // Path access: a first segment "config" reads inside config; "events",
    // "dataSource", "animation", "children", "id", "type", "version" read the
    // graphic's own members. Missing or failing reads answer `defaultValue`.
    QJsonValue getProperty(const QString &path, const QJsonValue &defaultValue = QJsonValue::Undefined) const;
    // False (nothing written) when the path cannot be written.
    bool setProperty(const QString &path, const QJsonValue &value);
    QJsonValue getProps(const QString &key, const QJsonValue &defaultValue = QJsonValue::Undefined) const;
    bool setProps(const QString &key, const QJsonValue &value);
    QJsonObject getStyle() const;
    void setStyle(const QJsonObject &partial);
    QJsonObject getFontStyle() const;
    void setFontStyle(const QJsonObject &partial);
    QJsonObject getBorderStyle() const;
    void setBorderStyle(const QJsonObject &partial);

    // Geometry; x, y, width and height are rounded to whole pixels on write.
    QPointF getPosition() const;
    virtual void setPosition(double x, double y);
    QSizeF getSize() const;
    virtual void setSize(double width, double height);
    double getRotation() const;
    void setRotation(double degrees);
    void rotate(double deltaDegrees);         // result in [0, 360)
    void setRotationAbsolute(double degrees); // result in [0, 360)
    double getScale() const;
    double getZIndex() const;
    void setZIndex(double zIndex);
    bool getVisible() const;
    void setVisible(bool visible);
    bool getLocked() const;
    void setLocked(bool locked);
    bool getDisabled() const;
    void setDisabled(bool disabled);

    // Hit tests on the box as drawn: rotated about its centre, live geometry included.
    bool containsPoint(double x, double y) const;
    // True when the region overlaps the box with positive area (touching is not enough).
    bool intersectsRegion(double x, double y, double width, double height) const;
    // Axis-aligned bounds of the drawn (possibly rotated) box.
    QRectF getBounds() const;

    // Partial update: config, geometry, style, visible, locked, zIndex,
    // properties, events, dataSource, animation, children, applied in that
    // order after validation. A rejected update changes nothing and says why;
    // new children need the factory.
    virtual Status update(const QJsonObject &changes, const GraphicFactory *factory = nullptr);

    // Lifecycle hooks.
    virtual void onMounted();
    virtual void onUnmounted();
    virtual void onPropertyChanged(const QJsonObject &changes) {}
    virtual void onDataChanged(const QJsonObject &data) {}
    virtual void onThemeChanged(const QString &themeName) {}
    virtual void onResize(double width, double height) {}
    virtual void onVisibilityChanged(bool visible) {}

    // Live data: written into the runtime overlay, never into the configuration.
    void onDataInput(const DataInput &input);
    bool setQualityVisual(const QString &code);
    void clearQualityVisual();
    void setQualityIndicator(const QString &code);
    void setAlarmVisual(const QString &severity);
    void clearAlarmVisual();
    bool setLiveValue(const QString &configPath, const QJsonValue &value);
    void clearLiveValues();
    void clearRuntimeOverlay();
    const RuntimeOverlay &runtimeOverlay() const { return m_overlay; }
    // The configuration as drawn: stored values with the overlay laid over them.
    QJsonObject effectiveConfig() const;
    QJsonValue effectiveValue(const QString &configPath, const QJsonValue &defaultValue = QJsonValue::Undefined) const;
    std::optional<QJsonObject> effectiveAnimation() const;

    // The graphic record. Never contains overlay values.
    virtual QJsonObject toJSON() const;
    // Loads a record into this object. Children that cannot be created (unknown
    // failure, cycle, too deep) are left out and named in the failure text; the
    // rest of the record is loaded either way.
    Status fromJSON(const QJsonObject &record, const GraphicFactory &factory);
    // Kept as an unread record because its type is not registered.
    virtual bool isOpaque() const { return false; }

    // Writes the geometry record as it is given (no rounding).
    void setGeometryRecord(const QJsonObject &geometry);

    // Read cache control.
    void bumpVersion();
    void clearCache() const;
    bool isCacheValid() const { return m_cacheVersion == m_propertyVersion; }
    int propertyVersion() const { return m_propertyVersion; }
    // Grows with every change but a move: what a picture of the graphic depends on.
    int appearanceVersion() const { return m_appearanceVersion; }

    static QJsonObject defaultEvents();
    static QJsonObject defaultDataSource();
    static QJsonObject defaultAnimation();

protected:
    // `depth` is how far below the top record this graphic sits and
    // `ancestorIds` the ids above it, for the nesting limit and cycle check.
    virtual Status loadRecord(const QJsonObject &record, const GraphicFactory &factory, int depth,
                              const QStringList &ancestorIds);
    void writeConfigValue(const QString &key, const QJsonValue &value);
    // The members of a stored config that its record carries (events, data
    // source, animation and children come from the graphic's own members).
    static QJsonObject recordedConfigMembers(const QJsonObject &config);

private:
    friend class GraphicFactory;
    QJsonValue resolveProperty(const QStringList &segments, bool *failed) const;
    bool assignProperty(const QStringList &segments, const QJsonValue &value);
    QJsonObject geometryRecord() const;
    QRectF effectiveBox(double *rotation) const;
    Status validateUpdate(const QJsonObject &changes) const;
    void applyUpdate(const QJsonObject &changes, const GraphicFactory *factory);
    void overlayChanged();

    void versionChanged(bool appearanceChanged);

    int m_propertyVersion = 0;
    int m_appearanceVersion = 0;
    mutable QHash<QString, QJsonValue> m_propertyCache;
    mutable int m_cacheVersion = -1;

    QString m_id;
    QString m_type;
    QString m_version;
    QString m_componentName;
    QJsonObject m_config;
    std::optional<QJsonObject> m_events;
    std::optional<QJsonObject> m_dataSource;
    std::optional<QJsonObject> m_animation;
    std::vector<GraphicPtr> m_children;
    GraphicPageContext *m_pageContext = nullptr;

    RuntimeOverlay m_overlay;
    mutable std::optional<QJsonObject> m_effectiveConfig; // cache, dropped on any change
};

} // namespace velmora

Q_DECLARE_METATYPE(velmora::GraphicPtr)
