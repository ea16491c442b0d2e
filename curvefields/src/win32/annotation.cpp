/*
 * Attaches accessible names and descriptions to windows through one COM service, obtained in the
 * constructor and released in the destructor. If it cannot be created, the pointer stays null and
 * later calls do nothing.
 */
#include "annotation.h"

#include <string>

#include "text.h"

Annotations::Annotations() {
  if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                              reinterpret_cast<void**>(&services_))))
    services_ = nullptr;
}

Annotations::~Annotations() {
  if (services_) services_->Release();
}

void Annotations::Set(HWND window, LONG child, const MSAAPROPID& property, std::string_view text) {
  if (services_)
    services_->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT), static_cast<DWORD>(child), property,
                              Wide(text).c_str());
}

void Annotations::Clear(HWND window, LONG child, const MSAAPROPID& property) {
  // ClearHwndProps takes an array with its length, here 1.
  MSAAPROPID properties[] = {property};
  if (services_)
    services_->ClearHwndProps(window, static_cast<DWORD>(OBJID_CLIENT), static_cast<DWORD>(child), properties, 1);
}
