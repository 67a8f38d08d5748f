// ATOMICFIELD: a field of a record that one thread writes while others read it, kept in a
// std::atomic that copies like a plain value. Records that are copied or assigned whole
// (console objects, the option record) use it where a plain std::atomic would make them
// uncopyable. A copy or an assignment from another field reads the other one once and
// stores that value; neither is atomic as a whole pair, which a record copy never needs.
//
// Loads acquire and stores release; any thread, no lock.
#pragma once

#include <atomic>
#include <type_traits>

template <class T>
class ATOMICFIELD {
 public:
  constexpr ATOMICFIELD() noexcept : v(T{}) {}
  constexpr ATOMICFIELD(T value) noexcept : v(value) {}  // NOLINT: a field takes its value
  ATOMICFIELD(const ATOMICFIELD& other) noexcept : v(other.load()) {}
  ATOMICFIELD& operator=(const ATOMICFIELD& other) noexcept {
    store(other.load());
    return *this;
  }
  ATOMICFIELD& operator=(T value) noexcept {
    store(value);
    return *this;
  }

  T load() const noexcept { return v.load(std::memory_order_acquire); }
  void store(T value) noexcept { v.store(value, std::memory_order_release); }
  // The value before the exchange.
  T exchange(T value) noexcept { return v.exchange(value, std::memory_order_acq_rel); }
  // Bit updates of an integer field as one atomic step; each returns the value before.
  T fetchor(T bits) noexcept
    requires std::is_integral_v<T>
  {
    return v.fetch_or(bits, std::memory_order_acq_rel);
  }
  T fetchand(T bits) noexcept
    requires std::is_integral_v<T>
  {
    return v.fetch_and(bits, std::memory_order_acq_rel);
  }
  operator T() const noexcept { return load(); }  // NOLINT: read as the plain value

 private:
  std::atomic<T> v;
};
