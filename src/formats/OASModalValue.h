// A modal variable of the OASIS reader that may be undefined: a value and
// whether it is set, in one. The value of an unset variable is never read as
// if it were one: Get throws the read's error instead, and the other reads
// say in their type that there may be none.
#pragma once
#include <utility>

// The error of a record that needs a modal variable while it is undefined.
[[noreturn, gnu::cold]] void ThrowUndefinedModal(const char* record, const char* variable);

template <class T>
class COASModalValue {
 public:
  COASModalValue() = default;
  explicit COASModalValue(T value) : m_value(std::move(value)), m_set(true) {}

  bool IsSet() const { return m_set; }
  const T& Set(T value) {
    m_value = std::move(value);
    m_set = true;
    return m_value;
  }
  // Undefined again; the value's storage stays for the next one read in place.
  void Reset() { m_set = false; }

  // The value a record needs: undefined, the record's error (ThrowUndefinedModal).
  const T& Get(const char* record, const char* variable) const {
    if (!m_set) ThrowUndefinedModal(record, variable);
    return m_value;
  }
  // The same with the error a record words itself: undefined() throws it.
  template <class Undefined>
  const T& Get(Undefined&& undefined) const {
    if (!m_set) undefined();
    return m_value;
  }
  // The value, or null while undefined.
  const T* IfSet() const { return m_set ? &m_value : nullptr; }
  T ValueOr(T fallback) const { return m_set ? m_value : fallback; }

  // A value read in place: its storage, set or not (what is there is the last
  // one's), and MarkSet once it holds the new value.
  T& Storage() { return m_value; }
  void MarkSet() { m_set = true; }

 private:
  T m_value{};
  bool m_set = false;
};
