#pragma once

namespace Solvane {

// Installs the library's translation for the system's language, once per process, unless the
// application already translates the library's texts. Needs the application object, from its thread.
void installLibraryTranslation();

} // namespace Solvane
