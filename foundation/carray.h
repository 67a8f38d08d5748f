// CARRAY: growable array of one element type. Element access checks 0 <= index < size.
// Growing beyond the allocation reallocates to the larger of the requested size and the old
// allocation plus the grow-by step (a step of 0 means size / 8, clamped to 4..1024); the
// elements are copied as C++ objects into the new storage. No lock: its users guard it.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>
#include <new>

#include "foundation/astring.h"

template <class TYPE>
class CARRAY {
 public:
  CARRAY() = default;
  ~CARRAY() { removeall(); }
  CARRAY(const CARRAY&) = delete;
  CARRAY& operator=(const CARRAY&) = delete;

  // Number of elements.
  int getsize() const noexcept { return size; }
  // Number of elements the storage holds before the next reallocation.
  int getallocsize() const noexcept { return maxsize; }

  // Sets the number of elements (new ones value-initialised, dropped ones destroyed; the
  // storage is kept when shrinking). growby >= 0 also sets the grow-by step.
  void setsize(int newsize, int growby = -1) {
    KVX_CHECK(newsize >= 0, SOURCEFILE);
    if (growby >= 0) step = growby;
    if (newsize > maxsize) grow(newsize);
    if (newsize > size) {
      for (int i = size; i < newsize; ++i) ::new (static_cast<void*>(data + i)) TYPE();
    } else {
      std::destroy(data + newsize, data + size);
    }
    size = newsize;
  }

  // Makes the storage hold at least n elements (as a growth to n would) without changing
  // the size: nothing is constructed. growby >= 0 also sets the grow-by step.
  void reserve(int n, int growby = -1) {
    KVX_CHECK(n >= 0, SOURCEFILE);
    if (growby >= 0) step = growby;
    if (n > maxsize) grow(n);
  }

  // Destroys every element and frees the storage.
  void removeall() {
    std::destroy(data, data + size);
    ::operator delete(data, std::align_val_t{alignof(TYPE)});
    data = nullptr;
    size = maxsize = 0;
  }

  // The element at index; 0 <= index < size is checked.
  TYPE& elementat(int index) {
    KVX_CHECK(index >= 0 && index < size, SOURCEFILE);
    return data[index];
  }
  const TYPE& elementat(int index) const {
    KVX_CHECK(index >= 0 && index < size, SOURCEFILE);
    return data[index];
  }
  TYPE& operator[](int index) { return elementat(index); }
  const TYPE& operator[](int index) const { return elementat(index); }
  const TYPE& getat(int index) const { return elementat(index); }
  void setat(int index, const TYPE& value) { elementat(index) = value; }

  // Sets the element at index (>= 0), first growing the array to index + 1 when needed.
  void setatgrow(int index, const TYPE& value) {
    KVX_CHECK(index >= 0, SOURCEFILE);
    if (index >= size) {
      TYPE keep(value);  // value may live in the storage about to move
      setsize(index + 1);
      data[index] = keep;
      return;
    }
    data[index] = value;
  }

  // Appends value; returns its index.
  int add(const TYPE& value) {
    int index = size;
    setatgrow(index, value);
    return index;
  }

  // The elements as one block (nullptr while nothing is allocated).
  TYPE* getdata() noexcept { return data; }
  const TYPE* getdata() const noexcept { return data; }

 private:
  static constexpr const char* SOURCEFILE = "carray";

  // Moves the elements into storage for max(newsize, maxsize + grow-by step) elements.
  void grow(int newsize) {
    int by = step != 0 ? step : std::clamp(size / 8, 4, 1024);
    long long want = std::max<long long>(newsize, static_cast<long long>(maxsize) + by);
    KVX_CHECK(want <= static_cast<long long>(INT_MAX / sizeof(TYPE)), SOURCEFILE);
    int newmax = static_cast<int>(want);
    auto* fresh = static_cast<TYPE*>(
        ::operator new(sizeof(TYPE) * static_cast<size_t>(newmax), std::align_val_t{alignof(TYPE)}));
    std::uninitialized_copy(data, data + size, fresh);
    std::destroy(data, data + size);
    ::operator delete(data, std::align_val_t{alignof(TYPE)});
    data = fresh;
    maxsize = newmax;
  }

  TYPE* data = nullptr;
  int size = 0;
  int maxsize = 0;
  int step = 0;  // grow-by; 0 picks size / 8 clamped to 4..1024
};
