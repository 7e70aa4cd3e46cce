// The text conventions in one include, for code that uses several of them:
// encodings, text files, fields, the small text rules and the path rules.
#pragma once

#include "convert/encoding.h"
#include "convert/fields.h"
#include "convert/path_rules.h"
#include "convert/text_file.h"
#include "convert/text_rules.h"
