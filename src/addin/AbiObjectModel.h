// The add-in's view of the host's objects: the outlook:: interfaces (platform/
// OutlookObjectModel.h) over the raw automation objects of the component ABI (platform/
// ComponentAbi.h). Each call becomes one Invoke; a failed Invoke becomes a ComError with the
// HRESULT, source and description the host gave, and every reference the host hands out is
// released exactly once.
#pragma once

#include "platform/ComponentAbi.h"
#include "platform/OutlookObjectModel.h"

// The application object given at connection (one reference added; null for null).
outlook::Ref<outlook::Application> WrapApplication(QrvDispatch* application);

// One Invoke: the result variant (the caller clears it), or ComError on failure.
QrvVariant InvokeMember(QrvDispatch* object, const char* member, int32_t kind,
                        const QrvVariant* args = nullptr, int32_t argCount = 0);
