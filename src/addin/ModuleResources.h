// Resource ids of the add-in module, shared by the resource script (resources/
// QrvOutlookHelper.rc, read by the resource compiler's preprocessor: #define lines only) and
// the code that finds the resources.
#pragma once

#define QRV_IDS_PROJNAME 100        // string: the project's display name
#define QRV_IDR_REGISTRATION 101    // "REGISTRY": the registration script
#define QRV_IDR_TYPELIB 1           // TYPELIB: the first type library of the module
#define QRV_IDB_JUNK_FACE 201       // BITMAP: the "Junk" button face
#define QRV_IDB_INFO_FACE 204       // BITMAP: the "Quorvane ES" and "Help" button face
