#pragma once
// Every record, reader and result type of the client.
#include "admin_panel_data.h"
#include "api_exception.h"
#include "api_result.h"
#include "app_user.h"
#include "chat_dashboard.h"
#include "chat_group.h"
#include "chat_message.h"
#include "debug_log.h"
#include "json_readers.h"
#include "security_challenge.h"
#include "settings.h"
#include "threads.h"
