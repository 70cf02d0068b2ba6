#pragma once

namespace velmora::server {

class ApiRouter;
class MenuRepository;

// /system/menu: the console menu tree, its buttons, labels and the permission registry.
void addMenuRoutes(ApiRouter &router, MenuRepository &menus);

} // namespace velmora::server
