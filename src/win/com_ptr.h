// The one COM smart pointer of the code base.
#pragma once
#include <wrl/client.h>

namespace kov::win {
template <typename T>
using ComPtr = Microsoft::WRL::ComPtr<T>;
}
