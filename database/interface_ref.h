// The owner of one reference to an object of Firebird's object interface
// (firebird/Interface.h). Its objects are either counted and ended with
// release() (IStatement, IBatch, IMessageMetadata, ITransaction, ...) or
// owned alone and ended with dispose() (IStatus, IXpbBuilder,
// IBatchCompletionState); the owner ends its object the way the interface
// has, on every way out, so that no early return needs a hand-written
// release. Written against the two methods only, it needs no Firebird
// header and is tested with a fake.
#pragma once

#include <utility>

namespace velkaro {

template <typename T>
concept CountedInterface = requires(T* object) {
    object->release();
};
template <typename T>
concept DisposableInterface = requires(T* object) {
    object->dispose();
};

template <typename T>
requires(CountedInterface<T> != DisposableInterface<T>) class InterfaceRef {
public:
    InterfaceRef() = default;
    // Takes over the reference that a call of the interface returned (null
    // where the call failed).
    explicit InterfaceRef(T* object) noexcept : object_(object) {}
    InterfaceRef(InterfaceRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    InterfaceRef& operator=(InterfaceRef&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.object_, nullptr));
        return *this;
    }
    InterfaceRef(const InterfaceRef&) = delete;
    InterfaceRef& operator=(const InterfaceRef&) = delete;
    ~InterfaceRef() { Drop(); }

    T* Get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

    // Ends the object held, if any, and holds the one given.
    void Reset(T* object = nullptr) noexcept {
        Drop();
        object_ = object;
    }
    // For the client library's functions that hand out a new reference
    // through a pointer (fb_get_statement_interface): the object held is
    // ended first.
    T** Out() noexcept {
        Reset();
        return &object_;
    }
    // Lets go of an object whose reference a call has already ended
    // (IBatch::close releases the batch when it succeeds).
    T* Forget() noexcept { return std::exchange(object_, nullptr); }

private:
    void Drop() noexcept {
        T* object = std::exchange(object_, nullptr);
        if (object == nullptr) return;
        if constexpr (CountedInterface<T>)
            object->release();
        else
            object->dispose();
    }

    T* object_ = nullptr;
};

}  // namespace velkaro
