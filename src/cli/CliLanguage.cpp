/*
 * Replaces any language table with the built-in texts, marks it not Chinese, and frees it on
 * destruction.
 */
#include "cli/CliLanguage.h"

#include "lang/Catalogue.h"
#include "lang/LangTable.h"

namespace dtu::cli {

TCliLanguage::TCliLanguage() {
  FreeLanguage();
  LangTable = new TLangList;
  AddBuiltinTexts(*LangTable);
  LangTable->IsChinese = false;
}

TCliLanguage::~TCliLanguage() { FreeLanguage(); }

}  // namespace dtu::cli
