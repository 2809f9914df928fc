#include "common/run_mode.h"

RunMode runMode = Gui;
std::mutex statusMutex;
std::string statusText;
uint32_t statusState = StatusShown;

namespace {

thread_local std::string* capturedStatus = nullptr;

}  // namespace

StatusMessageCapture::StatusMessageCapture(std::string& into) : previous(capturedStatus) { capturedStatus = &into; }

StatusMessageCapture::~StatusMessageCapture() { capturedStatus = previous; }

void postStatusMessage(const std::string& text) {
    if (capturedStatus) *capturedStatus = text;
    if (runMode != Gui) return;
    std::lock_guard<std::mutex> lock(statusMutex);
    statusText = text;
    statusState = StatusNewMessage;
}
