/*
 * Builds the add-in with default members, starts logging, and turns a MAPI message into a
 * QrvMessage through the capture layer.
 */
#include "addin/OutlookAddin.h"

#include "addin/COutlookShimServices.h"
#include "capture/MapiCapture.h"
#include "model/QrvMessage.h"
#include "support/LogInit.h"
#include "thumbprints/MessageThumbprints.h"

COutlookAddin::COutlookAddin() = default;

COutlookAddin::~COutlookAddin() = default;

void COutlookAddin::InitLogging() { QrvInitLogging(); }

QrvMessage* COutlookAddin::CaptureMessage(IMessage* mapiMessage) {
  return getEmailMessage(mapiMessage);
}
