// The add-in object the module's class factory makes: the connection interface over
// COutlookAddin. Each platform has its own (posix/: the component ABI's QrvExtensibility for
// the Outlook stand-in; windows/: the platform's COM object with IDispatch, the add-in
// connection interface and IOutlookAddin). The object counts itself in g_moduleObjects.
#pragma once

#include "platform/ComponentAbi.h"

// A new object queried for iid: S_OK with one reference in *out, or the failure (*out null).
HRESULT CreateAddinObject(const QrvIid* iid, void** out);
