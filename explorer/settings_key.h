#pragma once
// The settings key moved to the platform library, where both programs and the controllers reach it.
#include "platform/settings_key.h"
