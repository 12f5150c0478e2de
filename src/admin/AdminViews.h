#pragma once

// The administration screens, pushed on the settings sheet's navigation stack: each reloads its
// list every time it is shown and writes nothing into the Session.
#include "admin/AdminAgentsView.h"
#include "admin/AdminCannedView.h"
#include "admin/AdminProductsView.h"
