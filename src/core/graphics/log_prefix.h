/*
 * Defines shared constants for the component tags that start log lines, in the view type that
 * callGuarded takes as its prefix. Being inline constexpr, they can be included in many source
 * files without duplicate definitions, and each view points at a string literal that lives as long
 * as the program.
 */
#pragma once

#include <QLatin1StringView>

// The bracketed component names that open every console line, so logs can be
// filtered by component.
namespace velmora::log_prefix {
// The text is matched as written by whoever filters the logs, including differences in case such
// as "[ws]" beside "[Auth]". The brackets are part of the constant, while the space after it comes
// from the QDebug stream.
inline constexpr QLatin1StringView Auth{"[Auth]"};
inline constexpr QLatin1StringView Ws{"[ws]"};
inline constexpr QLatin1StringView NewWindowSetup{"[new-window-setup]"};
inline constexpr QLatin1StringView BasePageFromJson{"[BasePage.fromJSON]"};
inline constexpr QLatin1StringView BaseGraphicFromJson{"[BaseGraphic.fromJSON]"};
inline constexpr QLatin1StringView PreviewStorage{"[PreviewStorage]"};
inline constexpr QLatin1StringView ProjectSaveService{"[projectSaveService]"};
inline constexpr QLatin1StringView GraphicComponentRegistry{"[GraphicComponentRegistry]"};
inline constexpr QLatin1StringView CreatePlugin{"[createPlugin]"};
inline constexpr QLatin1StringView DataSourceManager{"[DataSourceManager]"};
inline constexpr QLatin1StringView EventBus{"[EventBus]"};
inline constexpr QLatin1StringView ErrorService{"[ErrorService]"};
inline constexpr QLatin1StringView DataPipeline{"[DataPipeline]"};
inline constexpr QLatin1StringView DataDriverEngine{"[DataDriverEngine]"};
inline constexpr QLatin1StringView DataPipelineBridge{"[DataPipelineBridge]"};
inline constexpr QLatin1StringView ScriptEngine{"[ScriptEngine]"};
inline constexpr QLatin1StringView Sandbox{"[sandbox]"};
inline constexpr QLatin1StringView EventEngine{"[EventEngine]"};
inline constexpr QLatin1StringView PreviewView{"[PreviewView]"};
inline constexpr QLatin1StringView PreviewCanvas{"[PreviewCanvas]"};
inline constexpr QLatin1StringView CarouselManager{"[CarouselManager]"};
inline constexpr QLatin1StringView Canvas2DBackend{"[Canvas2DBackend]"};
} // namespace velmora::log_prefix
