// A session's per-hit lists: a growing block of its own while the session takes hits, then, once
// it takes no more, a run in blocks shared by every session of the pass. A million-line pass keeps
// a million hits in about a hundred thousand such lists: each in a heap block of its own, they
// were rounded up to the heap's size classes and each carried a full vector's header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace quarn {

// The shared blocks of a pass's settled lists; freed whole with the pass. Safe from any thread.
class SessionListArena {
  public:
    SessionListArena() = default;
    SessionListArena(const SessionListArena&) = delete;
    SessionListArena& operator=(const SessionListArena&) = delete;

    // Room for bytes (at most kBlockSize / 4 from a shared block, else one of its own), aligned
    // to 8 and living as long as the arena.
    void* Take(std::size_t bytes) {
        bytes = Whole(bytes);
        std::lock_guard lock(mutex_);
        if (bytes > kBlockSize / 4) {
            blocks_.push_back(std::make_unique<std::uint64_t[]>(bytes / 8));
            return blocks_.back().get();
        }
        if (bytes > left_) {
            blocks_.push_back(std::make_unique<std::uint64_t[]>(kBlockSize / 8));
            free_ = reinterpret_cast<char*>(blocks_.back().get());
            left_ = kBlockSize;
        }
        last_ = free_;
        free_ += bytes;
        left_ -= bytes;
        return last_;
    }
    // Lengthens the room at (bytes long) by more bytes where it is: true when it was the last
    // room taken from a shared block and the block has that much left.
    bool Extend(void* at, std::size_t bytes, std::size_t more) {
        more = Whole(bytes + more) - Whole(bytes);
        std::lock_guard lock(mutex_);
        if (at != last_ || last_ + Whole(bytes) != free_ || more > left_) return false;
        free_ += more;
        left_ -= more;
        return true;
    }
    // Holders of room that all let go together: the last one to let go frees every block (the
    // arena may be used again afterwards).
    void Hold() {
        std::lock_guard lock(mutex_);
        ++holders_;
    }
    void LetGo() {
        std::lock_guard lock(mutex_);
        if (holders_ == 0 || --holders_ > 0) return;
        blocks_.clear();
        last_ = free_ = nullptr;
        left_ = 0;
    }

  private:
    static constexpr std::size_t kBlockSize = 256 * 1024;
    // Every room is whole words: the next one stays aligned, and one of its own is not cut short.
    static std::size_t Whole(std::size_t bytes) { return (bytes + 7) & ~std::size_t{7}; }
    std::mutex mutex_;
    std::vector<std::unique_ptr<std::uint64_t[]>> blocks_;
    char* last_ = nullptr; // the last room taken from a shared block
    char* free_ = nullptr;
    std::size_t left_ = 0;
    std::size_t holders_ = 0;
};

// A list of trivially copyable records with the parts of std::vector the sessions use.
template <class T> class SessionList {
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= 8);

  public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<T*>;
    using const_reverse_iterator = std::reverse_iterator<const T*>;

    SessionList() = default;
    SessionList(std::initializer_list<T> items) { Assign(items.begin(), items.size()); }
    SessionList(const SessionList& other) { Assign(other.data_, other.size_); }
    SessionList& operator=(const SessionList& other) {
        if (this != &other) {
            size_ = 0;
            Assign(other.data_, other.size_);
        }
        return *this;
    }
    SessionList& operator=(std::initializer_list<T> items) {
        size_ = 0;
        Assign(items.begin(), items.size());
        return *this;
    }
    ~SessionList() { Release(); }

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    T& operator[](std::size_t at) { return data_[at]; }
    const T& operator[](std::size_t at) const { return data_[at]; }
    T& at(std::size_t at) { return data_[Checked(at)]; }
    const T& at(std::size_t at) const { return data_[Checked(at)]; }
    T& front() { return data_[0]; }
    const T& front() const { return data_[0]; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }

    // Grows by half instead of doubling: a pass has many short lists.
    void push_back(const T& item) {
        if (size_ == capacity_) reserve(size_ < 4 ? 4 : std::size_t{size_} + size_ / 2);
        data_[size_++] = item;
    }
    T& emplace_back() {
        push_back(T{});
        return back();
    }
    void pop_back() { --size_; }
    void clear() { size_ = 0; }
    void resize(std::size_t n) {
        if (n > capacity_) reserve(n);
        for (std::size_t at = size_; at < n; ++at)
            data_[at] = T{};
        size_ = static_cast<std::uint32_t>(n);
    }
    void reserve(std::size_t n) {
        if (n <= capacity_) return;
        if (n > kMaxSize) throw std::length_error("session list too long");
        T* grown;
        if (owned_) {
            grown = static_cast<T*>(std::realloc(data_, n * sizeof(T)));
            if (!grown) throw std::bad_alloc();
        } else {
            // A settled list's room belongs to the arena: a list that grows again moves out.
            grown = static_cast<T*>(std::malloc(n * sizeof(T)));
            if (!grown) throw std::bad_alloc();
            if (size_ > 0) std::memcpy(grown, data_, std::size_t{size_} * sizeof(T));
            owned_ = true;
        }
        data_ = grown;
        capacity_ = static_cast<std::uint32_t>(n);
    }

    // Moves the records into the arena, leaving no unused room; a settled list stays where it is.
    void Settle(SessionListArena& arena) {
        if (!owned_) return;
        if (size_ == 0) {
            Release();
            data_ = nullptr;
            capacity_ = 0;
            return;
        }
        T* settled = static_cast<T*>(arena.Take(std::size_t{size_} * sizeof(T)));
        std::memcpy(settled, data_, std::size_t{size_} * sizeof(T));
        std::free(data_);
        data_ = settled;
        capacity_ = size_;
        owned_ = false;
    }

  private:
    static constexpr std::size_t kMaxSize = 0x7FFFFFFF; // what capacity_ holds
    void Assign(const T* from, std::size_t n) {
        reserve(n);
        if (n > 0) std::memcpy(data_, from, n * sizeof(T));
        size_ = static_cast<std::uint32_t>(n);
    }
    std::size_t Checked(std::size_t at) const {
        if (at >= size_) throw std::out_of_range("session list index");
        return at;
    }
    void Release() {
        if (owned_) std::free(data_);
        owned_ = true;
    }

    T* data_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ : 31 = 0;
    bool owned_ : 1 = true; // the room is the list's own heap block (or none)
};

} // namespace quarn
