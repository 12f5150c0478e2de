#pragma once

// The administration screens, pushed on the settings sheet's navigation stack: each reloads its
// list every time it is shown and writes nothing into the Session.
#include "admin/AgentsAdminView.h"
#include "admin/CannedAdminView.h"
#include "admin/ProductsAdminView.h"
