#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmora {

// How a graphic type is drawn. The names are stored in plug-in manifests.
enum class RenderBackend { VueComponent, Canvas2D, SvgDom, CssDom, Three3D };

QString renderBackendName(RenderBackend backend); // "vue", "canvas2d", "svg-dom", "css-dom", "three3d"
std::optional<RenderBackend> renderBackendFromName(const QString &name);

// DATA_BINDING_TARGETS: the custom property that receives a pushed data value; empty for other types.
QString dataBindingTarget(const QString &type);

// GRAPHIC_DEFAULT_STYLES: the complete customProps that "reset style" writes;
// nothing for types that are left unchanged.
std::optional<QJsonObject> graphicDefaultStyle(const QString &type);

} // namespace velmora
