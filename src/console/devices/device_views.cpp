/*
 * Registers factories for two device views under the names "devices" and "templates". Each factory
 * looks up the services its view needs, gives null if one is absent, and otherwise passes
 * followLanguage a builder that makes the view with a gateway of its own on the session's client.
 */
#include "console/devices/device_views.h"

#include "api/session/window_session.h"
#include "app/view_registry.h"
#include "app/window_context.h"
#include "console/devices/device_list_view.h"
#include "console/devices/device_template_views.h"
#include "console/projects/project_views.h"
#include "console/rest_gateway.h"
#include "console/view_kit.h"

namespace velmora {

void registerDeviceViews(ViewRegistry &views)
{
    views.registerView(QStringLiteral("devices"), [](const ViewRequest &request) -> QWidget * {
        WindowSession *session = request.context.service<WindowSession>();
        ProjectContext *projects = useProjectContext(request.context);
        if (!session || !projects)
            return nullptr;
        // The builder captures the checked pointers by value and dereferences them without a
        // further test, so session and projects must live as long as it can run.
        return view_kit::followLanguage(request.parent, [session, projects](QWidget *parent) {
            return new DeviceListView(std::make_unique<ApiRestGateway>(session->client()), *projects, parent);
        });
    });
    views.registerView(QStringLiteral("templates"), [](const ViewRequest &request) -> QWidget * {
        WindowSession *session = request.context.service<WindowSession>();
        if (!session)
            return nullptr;
        return view_kit::followLanguage(request.parent, [session](QWidget *parent) {
            return new DeviceTemplateListView(std::make_unique<ApiRestGateway>(session->client()), parent);
        });
    });
}

} // namespace velmora
