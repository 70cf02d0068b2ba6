/*
 * Small graphic types and a type description builder, shared by the graphics tests so they can
 * fill a factory without real plugins. Each constructor takes a position and size and passes a
 * fixed type name to the base.
 */
#pragma once

#include "core/graphics/base_graphic.h"
#include "core/graphics/graphic_factory.h"

namespace velmora::test {

// A minimal graphic type for registry and record tests.
class TestShape : public BaseGraphic
{
public:
    TestShape(double x, double y, double w, double h) : BaseGraphic(QStringLiteral("test-shape"), x, y, w, h) {}
};

// A component-rendered type: the factory adds the category to its component name.
class TestComponentGraphic : public BaseGraphic
{
public:
    TestComponentGraphic(double x, double y, double w, double h) :
        BaseGraphic(QStringLiteral("tag-variable"), x, y, w, h)
    {
        setComponentName(QStringLiteral("TagVariableGraphic"));
    }
};

class TestButton : public BaseGraphic
{
public:
    TestButton(double x, double y, double w, double h) : BaseGraphic(QStringLiteral("button"), x, y, w, h)
    {
        // Set during construction, so a new button has a text before any record or update is
        // applied.
        setProps(QStringLiteral("text"), QStringLiteral("按钮"));
    }
};

inline GraphicTypeInfo typeInfo(const QString &type, GraphicConstructor constructor, QString category = {},
                                QString version = {})
{
    GraphicTypeInfo info;
    info.type = type;
    info.name = type;
    info.category = std::move(category);
    // An empty version leaves the default that GraphicTypeInfo starts with.
    if (!version.isEmpty())
        info.version = std::move(version);
    info.constructor = std::move(constructor);
    return info;
}

} // namespace velmora::test
