#pragma once

namespace velmora::server {

class ApiRouter;

// The acquisition drivers (protocol plug-ins), permission "plugin:view":
//   GET  /plugins                     [{protocol, name, description, version, status, defaultConnection}]
//   GET  /plugins/:protocol           one of them
//   GET  /plugins/:protocol/schema    the connection form {type, properties, required}
//   POST /plugins/:protocol/validate  connection settings (the body, or its `connection`) -> {valid, errors}
void addDriverRoutes(ApiRouter &router);

} // namespace velmora::server
