// QrvCachedView<T>: a view computed on its first request and kept for the life of its owner
// (the views of a QrvMessage). The view counts as computed from the moment its computation
// starts, so a computation that reaches its own view again sees the value as it stands
// instead of starting over.
#pragma once

template <class T>
class QrvCachedView {
 public:
  // The value; compute(value) runs on the first call only.
  template <class Compute>
  T& Get(Compute&& compute) {
    if (!m_done) {
      m_done = true;
      compute(m_value);
    }
    return m_value;
  }
  bool IsDone() const { return m_done; }
  // The value as it stands, computed or not.
  T& Value() { return m_value; }
  // Marks the view computed and gives its value to be filled in by the caller.
  T& Preset() {
    m_done = true;
    return m_value;
  }
  // Empties the value: the next Get computes it again.
  void Reset() {
    m_done = false;
    m_value.Clear();
  }

 private:
  bool m_done = false;
  T m_value;
};
