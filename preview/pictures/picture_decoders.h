// The picture decoders and the sculpt map reader of the programs that draw,
// as the document takes them (PictureReaders). Every failure is a
// vorlan::Error whose text names the file and the reason.
#pragma once

#include <string>

#include "preview/document/picture_readers.h"

namespace vorlan::preview {

// The sculpt map reader (see PictureReaders::readMapPicture).
MapPicture readMapPicture(const std::string& path);

// This program's decoders, as the document takes them.
const PictureReaders& pictureDecoders();

}  // namespace vorlan::preview
