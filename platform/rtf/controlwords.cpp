/*
 * Turns the letters of an RTF control word into a number the reader can switch on. One function
 * looks the text up in a hash table that is filled on the first call and shared by the calls after
 * it. The reader passes just the letters, with the backslash, the numeric parameter and the
 * delimiting space already taken off, so \b and \b0 both arrive as b and give the same Word. A
 * word the table lacks is no error: it comes back as Word::Unknown, and the reader goes on from
 * that and from the text it keeps beside the number.
 */
#include "platform/rtf/controlwords.h"

#include <QHash>

namespace rtf {

// Matches the whole text, byte for byte and with regard to case, so PAR is not par and a prefix
// such as foot finds nothing. The reader keeps at most 32 letters of a word; the longest key here,
// listoverridetable, has 17, so a word cut at 32 cannot be mistaken for one of these.
Word wordNamed(const QByteArray& text)
{
    // Built once, on the first call; C++ makes concurrent first calls wait for that one build, and
    // the table is const from then on. A new word takes two steps, an enumerator in Word and a
    // pair here. With the pair left out the program still compiles, but the word reads as Unknown.
    // Keys are spelled as in the file, so do, operator, private and template stand without the
    // underscore their enumerators need. The order of the pairs has no effect on lookups.
    static const QHash<QByteArray, Word> words = {
        {"annotation", Word::annotation}, {"ansicpg", Word::ansicpg}, {"atnauthor", Word::atnauthor},
        {"atnid", Word::atnid}, {"author", Word::author}, {"b", Word::b}, {"background", Word::background},
        {"bin", Word::bin}, {"bkmkend", Word::bkmkend}, {"bkmkstart", Word::bkmkstart}, {"blue", Word::blue},
        {"buptim", Word::buptim}, {"caps", Word::caps}, {"category", Word::category}, {"cb", Word::cb},
        {"cell", Word::cell}, {"cellx", Word::cellx}, {"cf", Word::cf}, {"chcbpat", Word::chcbpat},
        {"chpgn", Word::chpgn}, {"clcbpat", Word::clcbpat}, {"clmgf", Word::clmgf}, {"clmrg", Word::clmrg},
        {"clvmgf", Word::clvmgf}, {"clvmrg", Word::clvmrg}, {"colortbl", Word::colortbl}, {"company", Word::company},
        {"cpg", Word::cpg}, {"creatim", Word::creatim}, {"datafield", Word::datafield}, {"deff", Word::deff},
        {"deftab", Word::deftab}, {"dibitmap", Word::dibitmap}, {"dn", Word::dn}, {"do", Word::do_},
        {"doccomm", Word::doccomm}, {"docvar", Word::docvar}, {"emfblip", Word::emfblip}, {"f", Word::f},
        {"falt", Word::falt}, {"fchars", Word::fchars}, {"fcharset", Word::fcharset}, {"fi", Word::fi},
        {"field", Word::field}, {"filetbl", Word::filetbl}, {"fldinst", Word::fldinst}, {"fldrslt", Word::fldrslt},
        {"fldtype", Word::fldtype}, {"fonttbl", Word::fonttbl}, {"footer", Word::footer}, {"footerf", Word::footerf},
        {"footerl", Word::footerl}, {"footerr", Word::footerr}, {"footery", Word::footery},
        {"footnote", Word::footnote}, {"fs", Word::fs}, {"generator", Word::generator}, {"green", Word::green},
        {"header", Word::header}, {"headerf", Word::headerf}, {"headerl", Word::headerl}, {"headerr", Word::headerr},
        {"headery", Word::headery}, {"highlight", Word::highlight}, {"hlinkbase", Word::hlinkbase}, {"i", Word::i},
        {"ilvl", Word::ilvl}, {"info", Word::info}, {"intbl", Word::intbl}, {"jpegblip", Word::jpegblip},
        {"keywords", Word::keywords}, {"kxnoheaderfooter", Word::kxnoheaderfooter}, {"landscape", Word::landscape},
        {"lchars", Word::lchars}, {"levelnfc", Word::levelnfc}, {"levelnfcn", Word::levelnfcn},
        {"levelnumbers", Word::levelnumbers}, {"leveltext", Word::leveltext}, {"li", Word::li}, {"list", Word::list},
        {"listid", Word::listid}, {"listlevel", Word::listlevel}, {"listname", Word::listname},
        {"listoverride", Word::listoverride}, {"listoverridetable", Word::listoverridetable},
        {"listtable", Word::listtable}, {"listtext", Word::listtext}, {"lndscpsxn", Word::lndscpsxn},
        {"ls", Word::ls}, {"mac", Word::mac}, {"macpict", Word::macpict}, {"manager", Word::manager},
        {"margb", Word::margb}, {"margbsxn", Word::margbsxn}, {"margl", Word::margl}, {"marglsxn", Word::marglsxn},
        {"margr", Word::margr}, {"margrsxn", Word::margrsxn}, {"margt", Word::margt}, {"margtsxn", Word::margtsxn},
        {"nestcell", Word::nestcell}, {"nestrow", Word::nestrow}, {"nesttableprops", Word::nesttableprops},
        {"nonshppict", Word::nonshppict}, {"nosupersub", Word::nosupersub}, {"objdata", Word::objdata},
        {"object", Word::object}, {"operator", Word::operator_}, {"page", Word::page}, {"pagebb", Word::pagebb},
        {"panose", Word::panose}, {"paperh", Word::paperh}, {"paperw", Word::paperw}, {"par", Word::par},
        {"pard", Word::pard}, {"pc", Word::pc}, {"pca", Word::pca}, {"pghsxn", Word::pghsxn},
        {"pgwsxn", Word::pgwsxn}, {"pich", Word::pich}, {"pichgoal", Word::pichgoal}, {"picscalex", Word::picscalex},
        {"picscaley", Word::picscaley}, {"pict", Word::pict}, {"picw", Word::picw}, {"picwgoal", Word::picwgoal},
        {"plain", Word::plain}, {"pmmetafile", Word::pmmetafile}, {"pn", Word::pn}, {"pndec", Word::pndec},
        {"pngblip", Word::pngblip}, {"pnlcltr", Word::pnlcltr}, {"pnlcrm", Word::pnlcrm},
        {"pnlvlblt", Word::pnlvlblt}, {"pnlvlbody", Word::pnlvlbody}, {"pntext", Word::pntext},
        {"pntxta", Word::pntxta}, {"pntxtb", Word::pntxtb}, {"pnucltr", Word::pnucltr}, {"pnucrm", Word::pnucrm},
        {"printim", Word::printim}, {"private", Word::private_}, {"qc", Word::qc}, {"qj", Word::qj},
        {"ql", Word::ql}, {"qr", Word::qr}, {"red", Word::red}, {"result", Word::result}, {"revtbl", Word::revtbl},
        {"revtim", Word::revtim}, {"ri", Word::ri}, {"row", Word::row}, {"sa", Word::sa}, {"sb", Word::sb},
        {"scaps", Word::scaps}, {"sect", Word::sect}, {"sectd", Word::sectd}, {"shpinst", Word::shpinst},
        {"shppict", Word::shppict}, {"shprslt", Word::shprslt}, {"sl", Word::sl}, {"slmult", Word::slmult},
        {"strike", Word::strike}, {"striked", Word::striked}, {"stylesheet", Word::stylesheet}, {"sub", Word::sub},
        {"subject", Word::subject}, {"super", Word::super}, {"tb", Word::tb}, {"tc", Word::tc},
        {"template", Word::template_}, {"title", Word::title}, {"titlepg", Word::titlepg}, {"tqc", Word::tqc},
        {"tqdec", Word::tqdec}, {"tqr", Word::tqr}, {"trgaph", Word::trgaph}, {"trleft", Word::trleft},
        {"trowd", Word::trowd}, {"trqc", Word::trqc}, {"trqr", Word::trqr}, {"tx", Word::tx}, {"txe", Word::txe},
        {"u", Word::u}, {"uc", Word::uc}, {"ul", Word::ul}, {"uld", Word::uld}, {"uldash", Word::uldash},
        {"uldb", Word::uldb}, {"ulnone", Word::ulnone}, {"ulth", Word::ulth}, {"ulw", Word::ulw},
        {"ulwave", Word::ulwave}, {"up", Word::up}, {"userprops", Word::userprops}, {"v", Word::v},
        {"wbitmap", Word::wbitmap}, {"wmetafile", Word::wmetafile}, {"xe", Word::xe}, {"tab", Word::tab},
        {"line", Word::line}, {"emdash", Word::emdash}, {"endash", Word::endash}, {"emspace", Word::emspace},
        {"enspace", Word::enspace}, {"qmspace", Word::qmspace}, {"bullet", Word::bullet}, {"lquote", Word::lquote},
        {"rquote", Word::rquote}, {"ldblquote", Word::ldblquote}, {"rdblquote", Word::rdblquote},
    };
    // Looking up with value() inserts nothing, so unknown words do not make the table grow.
    // Unknown is the first enumerator and therefore zero. The reader still uses the text of some
    // unknown words: those beginning with clbrdr or trbrdr give a cell its border.
    return words.value(text, Word::Unknown);
}

}  // namespace rtf
