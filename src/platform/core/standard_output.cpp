// The standard-output writer and its test capture.
#include "platform/core/standard_output.h"

#include <cstdio>

namespace kelvo::platform {

namespace {

std::mutex& WriterMutex() {
    static std::mutex* mutex = new std::mutex();  // never destroyed: threads may write during exit
    return *mutex;
}

StandardOutputCapture* currentCapture = nullptr;

}  // namespace

void StandardOutput::Write(std::string_view text) {
    std::lock_guard lock(WriterMutex());
    if (currentCapture != nullptr) {
        std::lock_guard storeLock(currentCapture->store_->mutex);
        currentCapture->store_->text.append(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void StandardOutput::WriteLine(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    Write(line);
}

StandardOutputCapture::StandardOutputCapture() : store_(std::make_shared<Store>()) {
    std::lock_guard lock(WriterMutex());
    previous_ = currentCapture;
    currentCapture = this;
}

StandardOutputCapture::~StandardOutputCapture() {
    std::lock_guard lock(WriterMutex());
    // Unlink from wherever this capture sits in the chain, so one that ends out of order leaves no
    // dangling link behind.
    for (StandardOutputCapture** link = &currentCapture; *link != nullptr; link = &(*link)->previous_) {
        if (*link == this) {
            *link = previous_;
            break;
        }
    }
}

std::string StandardOutputCapture::Text() const {
    std::lock_guard lock(store_->mutex);
    return store_->text;
}

bool StandardOutputCapture::Contains(std::string_view substring) const {
    std::lock_guard lock(store_->mutex);
    return store_->text.find(substring) != std::string::npos;
}

void StandardOutputCapture::Clear() {
    std::lock_guard lock(store_->mutex);
    store_->text.clear();
}

}  // namespace kelvo::platform
