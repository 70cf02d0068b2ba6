#pragma once

namespace velmora {

class Clock;
class ProjectContext;
class ViewRegistry;
class WindowContext;

// The window's project context, made on first use (one per window).
ProjectContext *useProjectContext(WindowContext &context);

// Registers the project, page-management and project-manage views.
void registerProjectViews(ViewRegistry &views, const Clock &clock);

} // namespace velmora
