// The command bars of the stand-in's Explorer: an in-memory model of bars and their
// controls holding every property the add-in sets, the Web toolbar with its "&Address:"
// combo box (whose Execute opens its text through the shell), and the process's clipboard.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/posix/HostObject.h"

// What a front end shows of a control.
struct ControlView {
  std::string caption, tag, tooltip, text;
  int32_t type = 0;
  int32_t style = 0;
  int32_t faceId = 0;
  bool enabled = false, visible = false, temporary = false;
  std::string face;  // "picture (N bytes)", "pasted (N bytes)", "face id N" or "none"
};

class HostClipboard : public HostObject {
 public:
  const std::vector<uint8_t>& Bitmap() const { return m_bitmap; }

 protected:
  HRESULT Member(HostCall& call) override;

 private:
  std::vector<uint8_t> m_bitmap;
};

class HostControl : public HostObject {
 public:
  HostControl(int32_t type, bool temporary, HostClipboard* clipboard);  // holds a reference
  ControlView View() const;
  // A click on a button: its Click sinks are called.
  void Click();

 protected:
  HRESULT Member(HostCall& call) override;
  bool RaisesEvents(const QrvIid& events) const override;

 private:
  HRESULT Put(HostCall& call);
  ControlView m_view;
  std::vector<uint8_t> m_picture;
  bool m_pasted = false;
  HostClipboard* m_clipboard;

 protected:
  ~HostControl() override { m_clipboard->Release(); }
};

class HostCommandBar : public HostObject {
 public:
  HostCommandBar(std::string name, bool temporary, HostClipboard* clipboard);
  const std::string& Name() const { return m_name; }
  bool Visible() const { return m_visible; }
  HostControl* AddControl(int32_t type, bool temporary);  // borrowed
  const std::vector<HostControl*>& Controls() const { return m_controls; }

 protected:
  ~HostCommandBar() override;
  HRESULT Member(HostCall& call) override;

 private:
  std::string m_name;
  bool m_visible = false;
  bool m_temporary;
  HostClipboard* m_clipboard;
  std::vector<HostControl*> m_controls;  // one reference each
};

class HostCommandBars : public HostObject {
 public:
  explicit HostCommandBars(HostClipboard* clipboard);
  // The newest bar of that name (a reconnected add-in adds its bar again); borrowed, or null.
  HostCommandBar* Find(const std::string& name) const;
  const std::vector<HostCommandBar*>& Bars() const { return m_bars; }

 protected:
  ~HostCommandBars() override;
  HRESULT Member(HostCall& call) override;

 private:
  HostClipboard* m_clipboard;
  std::vector<HostCommandBar*> m_bars;  // one reference each
};
