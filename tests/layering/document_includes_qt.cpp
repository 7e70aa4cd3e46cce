// Must not compile: the document's steps run in vorlan-cli without Qt, so the
// document's library knows no Qt header.
#include <QImage>
