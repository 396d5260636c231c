// COutlookShimServices: the add-in's host services. One object, created at connection and
// owned by the add-in; it owns a role-0 directory layout.
//
// Overrides: the install and plug-in directories come from the product key's "Install Path";
// slot 43 answers 0; ReportThumbprints (the one operation it adds) hands a thumbprint table
// to the report submission and returns at once.
#pragma once

#include "support/QrvShimServices.h"

class QrvStringMap;

class COutlookShimServices : public QrvShimServices {
 public:
  COutlookShimServices();
  ~COutlookShimServices() override;

  // "Install Path" of the product key; false (out empty) when missing or empty.
  bool GetInstallDir(QrvString& out) override;
  // "Install Path" + separator + "plugins"; out empty (false) when "Install Path" is missing.
  bool GetPluginsDir(QrvString& out) override;
  int32_t Reserved43(const char* name) override;

  // Slot 88: builds the report request from the table and starts it on a self-deleting
  // background thread. Everything needed is copied before it returns, so the caller may
  // destroy the table at once. A null table is ignored. Never fails visibly.
  virtual void ReportThumbprints(QrvStringMap* table);
};
