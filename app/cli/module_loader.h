// vorlan-cli's side of its preview module (app/cli/module/preview_module.h).
// The module lies in the private library folder (LIBDIR/vorlan) of an
// installed program, or beside the build tree's bin/ folder; it is found
// relative to vorlan-cli's own file, so a moved installation still finds it.
#pragma once

#include "app/cli/module/preview_module.h"
#include "preview/document/picture_readers.h"

namespace vorlan::cli {

// Loads the module on first use. Throws vorlan::Error naming the module when
// it cannot be found or loaded.
const PreviewModule& loadPreviewModule();

// The module's picture readers, loading it when the first picture is read:
// a model without a picture never loads the image or GUI libraries.
const preview::PictureReaders& modulePictureReaders();

}  // namespace vorlan::cli
