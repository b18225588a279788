#pragma once

namespace platform::detail {

// How ConfinedPath resolves a path beneath its root. Automatic uses openat2
// where the kernel offers it and walks the path one folder at a time where it
// does not; tests force the walk to check it on kernels that have openat2.
enum class BeneathResolver { Automatic, ComponentWalk };

void UseBeneathResolver(BeneathResolver resolver);

// Whether the last resolution in this process went through openat2.
bool LastResolutionUsedOpenat2();

}  // namespace platform::detail
