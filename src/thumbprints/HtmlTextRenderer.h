// HtmlTextRenderer: turns the HTML body of a message (UTF-8) into text in one pass and
// records the links and hidden-content tricks met on the way. One renderer per message;
// the renderer object is itself the rendered text.
#pragma once

#include <cstdint>

#include "model/QrvString.h"
#include "model/QrvVector.h"

class HtmlTextRenderer : public QrvString {
 public:
  HtmlTextRenderer();
  ~HtmlTextRenderer() override;
  HtmlTextRenderer(const HtmlTextRenderer&) = delete;
  HtmlTextRenderer& operator=(const HtmlTextRenderer&) = delete;

  // Resets the state and renders bytes[0, length); visibleOnly leaves hidden text out.
  // The output is this string.
  void RenderHtml(const char* bytes, int32_t length, bool visibleOnly);
  // Texts of the recorded link items of the last run, in order; owned by the renderer.
  QrvStringVector& LinkTexts();
  // Names of the recorded items of the last run, one per line; owned by the renderer.
  const QrvString& FeatureList();
  // True when the last run met tiny-font, colour-hidden or hidden-span content.
  bool HasHiddenContent() const;

 private:
  QrvStringVector m_linkTexts;
  QrvString m_featureList;
  bool m_hidden = false;
};
