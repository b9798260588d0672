#pragma once

#include <QByteArray>

namespace rtf {

// The control words the reader acts on, each named as it is written (a
// trailing underscore where the word is a C++ keyword). A word is looked up
// once as it is read, so the reader's many tests compare numbers.
enum class Word : unsigned char {
    Unknown,  // any word the reader passes over
    annotation, ansicpg, atnauthor, atnid, author, b, background, bin, bkmkend, bkmkstart, blue, buptim, caps,
    category, cb, cell, cellx, cf, chcbpat, chpgn, clcbpat, clmgf, clmrg, clvmgf, clvmrg, colortbl, company, cpg,
    creatim, datafield, deff, deftab, dibitmap, dn, do_, doccomm, docvar, emfblip, f, falt, fchars, fcharset, fi,
    field, filetbl, fldinst, fldrslt, fldtype, fonttbl, footer, footerf, footerl, footerr, footery, footnote, fs,
    generator, green, header, headerf, headerl, headerr, headery, highlight, hlinkbase, i, ilvl, info, intbl,
    jpegblip, keywords, kxnoheaderfooter, landscape, lchars, levelnfc, levelnfcn, levelnumbers, leveltext, li, list,
    listid, listlevel, listname, listoverride, listoverridetable, listtable, listtext, lndscpsxn, ls, mac, macpict,
    manager, margb, margbsxn, margl, marglsxn, margr, margrsxn, margt, margtsxn, nestcell, nestrow, nesttableprops,
    nonshppict, nosupersub, objdata, object, operator_, page, pagebb, panose, paperh, paperw, par, pard, pc, pca,
    pghsxn, pgwsxn, pich, pichgoal, picscalex, picscaley, pict, picw, picwgoal, plain, pmmetafile, pn, pndec,
    pngblip, pnlcltr, pnlcrm, pnlvlblt, pnlvlbody, pntext, pntxta, pntxtb, pnucltr, pnucrm, printim, private_, qc,
    qj, ql, qr, red, result, revtbl, revtim, ri, row, sa, sb, scaps, sect, sectd, shpinst, shppict, shprslt, sl,
    slmult, strike, striked, stylesheet, sub, subject, super, tb, tc, template_, title, titlepg, tqc, tqdec, tqr,
    trgaph, trleft, trowd, trqc, trqr, tx, txe, u, uc, ul, uld, uldash, uldb, ulnone, ulth, ulw, ulwave, up,
    userprops, v, wbitmap, wmetafile, xe,
    // characters written as words
    tab, line, emdash, endash, emspace, enspace, qmspace, bullet, lquote, rquote, ldblquote, rdblquote,
};

// The word `text` names, or Word::Unknown.
Word wordNamed(const QByteArray& text);

}  // namespace rtf
