/*
 * Replaces the global table with one holding only the built-in texts in English; destruction frees
 * it.
 */
#include "lang/BuiltinEnglish.h"

#include "lang/Catalogue.h"
#include "lang/LangTable.h"

namespace dtu {

TBuiltinEnglish::TBuiltinEnglish() {
  FreeLanguage();
  LangTable = new TLangList;
  AddBuiltinTexts(*LangTable);
  LangTable->IsChinese = false;
}

TBuiltinEnglish::~TBuiltinEnglish() { FreeLanguage(); }

}  // namespace dtu
