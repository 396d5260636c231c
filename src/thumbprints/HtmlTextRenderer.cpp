// PLACEHOLDER until the HTML renderer lands: the output is the input bytes unchanged, with
// no items and no hidden content.
#include "thumbprints/HtmlTextRenderer.h"

HtmlTextRenderer::HtmlTextRenderer() = default;
HtmlTextRenderer::~HtmlTextRenderer() = default;
void HtmlTextRenderer::RenderHtml(const char* bytes, int32_t length, bool) { Assign(bytes, length); }
QrvStringVector& HtmlTextRenderer::LinkTexts() { return m_linkTexts; }
const QrvString& HtmlTextRenderer::FeatureList() { return m_featureList; }
bool HtmlTextRenderer::HasHiddenContent() const { return m_hidden; }
