// Box<T>: the owning pointer of the syntax tree.
//
// A Box owns exactly one node (or nothing, for optional children). Copying a
// Box copies the whole subtree, so every node struct gets deep copy from its
// defaulted copy constructor; moving transfers ownership.
#pragma once

#include <cassert>
#include <memory>
#include <type_traits>
#include <utility>

namespace vyr::front {

template <class T>
class Box {
  public:
    Box() = default;
    Box(std::nullptr_t) {}
    // The node is copied or moved once, straight into its place.
    explicit Box(const T& value) : ptr_(std::make_unique<T>(value)) {}
    explicit Box(T&& value) : ptr_(std::make_unique<T>(std::move(value))) {}
    explicit Box(std::unique_ptr<T> ptr) : ptr_(std::move(ptr)) {}

    Box(const Box& other);
    Box& operator=(const Box& other) {
        if (this != &other) *this = Box(other);
        return *this;
    }
    Box(Box&&) noexcept = default;
    Box& operator=(Box&&) noexcept = default;
    ~Box() = default;

    T& operator*() const {
        assert(ptr_);
        return *ptr_;
    }
    T* operator->() const {
        assert(ptr_);
        return ptr_.get();
    }
    T* get() const { return ptr_.get(); }
    explicit operator bool() const { return ptr_ != nullptr; }

    // Gives up ownership of the node (leaving the box empty).
    std::unique_ptr<T> release() { return std::move(ptr_); }

  private:
    std::unique_ptr<T> ptr_;
};

template <class T>
Box<T>::Box(const Box& other) {
    if (other.ptr_) ptr_ = std::make_unique<T>(*other.ptr_);
}

// Boxes a copy of an lvalue, or the value moved from an rvalue, without a
// further temporary (make_box<Expr>(Expr::Ident{...}) converts first).
template <class U>
Box<std::remove_cvref_t<U>> make_box(U&& value) {
    return Box<std::remove_cvref_t<U>>(std::forward<U>(value));
}

}  // namespace vyr::front
