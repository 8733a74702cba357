#pragma once

class AppServices;
class Router;

// Registers the screen of every route with `router`. Screens receive the service graph and
// the router in their constructors; they navigate with router.go / push / back.
void registerScreens(Router &router, AppServices &services);
