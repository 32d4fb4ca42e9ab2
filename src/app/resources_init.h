#pragma once
// Registers the application's compiled-in resources (pictures, translations). The code
// lives in a static library, so the registration must be called, not left to the linker.
void ensureResources();
