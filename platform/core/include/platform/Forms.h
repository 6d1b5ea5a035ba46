#pragma once
// The form toolkit's public face, everything a program needs: the application
// object, forms created from stored descriptions, the controls, events and
// the constants descriptions store.

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Events.h"
#include "platform/Form.h"
#include "platform/FormError.h"
#include "platform/Graphics.h"
#include "platform/Published.h"
