// Out parameters as the runtime fills them: E_POINTER for a null one, and
// every object handed out with a reference of the caller's own.
#pragma once

#include "stand_in_com.hpp"

namespace veloria::standin {

template <class I, class T>
HRESULT hand_out(const ComPtr<T>& object, I** out) {
    if (out == nullptr) return E_POINTER;
    *out = object.get();
    if (*out != nullptr) (*out)->AddRef();
    return S_OK;
}

inline HRESULT read_flag(BOOL value, BOOL* out) {
    if (out == nullptr) return E_POINTER;
    *out = value;
    return S_OK;
}

}  // namespace veloria::standin
