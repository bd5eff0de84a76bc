#!/usr/bin/env python3
"""Writes the default templates of the mayor's separate dispositions into resources/templates.

    python3 make_disposition_templates.py

Stabilire.rtf grants the aid, Modificare.rtf changes an earlier right, Respingere.rtf refuses it.
The program fills one page per application.

A disposition states only the rights it grants: a paragraph "[DACA AJUTOR]" opens a block that the
program keeps only for a household with the heating aid, and "[SFARSIT AJUTOR]" closes it (the
marker paragraphs themselves never print). The blocks are AJUTOR, FARA AJUTOR, SUPLIMENT (any
supplement), FARA SUPLIMENT, LEMNE, GAZE, ENERGIE ELECTRICA and ENERGIE TERMICA; they nest. A
template without markers prints as it is. A placeholder written in capitals and longer than
4 characters gets its value in capitals ([NUME], [TIPLOC]); [Dlui], [Locart], [Litera], [Domiciliu]
and [Motiv] keep the value as given, so "domnului", "orasului " and the bracket letter stay in
lower case.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# the RTF writer shared by the reports' template scripts
sys.path.insert(0, os.path.dirname(HERE))
sys.dont_write_bytecode = True  # keep the source folders free of caches
from rtf_writer import TEXT_WIDTH, Document

# where the program embeds its templates from
TEMPLATES = os.path.join(HERE, "..", "..", "resources", "templates")
W = TEXT_WIDTH

LAW = ("Legea nr. 226/2021 privind stabilirea măsurilor de protecţie socială pentru consumatorul vulnerabil "
       "de energie")
NORMS = ("Normelor metodologice de aplicare a prevederilor Legii nr. 226/2021, aprobate prin "
         "H.G. nr. 1073/2021")


def heading(doc, subject):
    doc.p("ROMÂNIA", align="l", bold=True, after=0)
    doc.p("JUDEŢUL [JUDET]", align="l", bold=True, after=0)
    doc.p("[TIPLOC] [LOC]", align="l", bold=True, after=0)
    doc.p("PRIMAR", align="l", bold=True, after=240)
    doc.p("DISPOZIŢIA", align="c", size=28, bold=True, after=0)
    doc.p("Nr. [NR] din [DATA]", align="c", bold=True, after=0)
    doc.p(subject, align="c", bold=True, after=240)
    doc.p("Primarul [Locart][LOC], judeţul [JUDET],", after=120)


def application_ground(doc):
    doc.p("Având în vedere cererea şi declaraţia pe propria răspundere nr. [NRDATACERE], depusă de [Dlui] "
          "**[NUME]**, CNP [CNP], cu domiciliul în [Domiciliu], precum şi referatul compartimentului de "
          "asistenţă socială;", indent=360)


def legal_grounds(doc, articles=None):
    """`articles` of the law cited always; without them the heating aid's article is cited only for a
    household that has the aid."""
    if articles:
        doc.p("În conformitate cu prevederile " + articles + " din " + LAW + ", precum şi ale " + NORMS + ";",
              indent=360)
    else:
        with doc.block("AJUTOR"):
            doc.p("În conformitate cu prevederile art. 6 alin. (2) lit. [Litera] din " + LAW + ", precum şi ale "
                  + NORMS + ";", indent=360)
        with doc.block("FARA AJUTOR"):
            doc.p("În conformitate cu prevederile " + LAW.replace("Legea", "Legii", 1) + ", precum şi ale " + NORMS
                  + ";", indent=360)
    doc.p("În temeiul art. 196 alin. (1) lit. b) din O.U.G. nr. 57/2019 privind Codul administrativ, cu "
          "modificările şi completările ulterioare,", indent=360, after=240)
    doc.p("DISPUNE:", align="c", size=24, bold=True, before=60, after=120)


def closing_articles(doc, first, appeal_subject):
    doc.p("**Art. %d.** Compartimentul de asistenţă socială şi compartimentul financiar-contabil din cadrul "
          "aparatului de specialitate al primarului vor duce la îndeplinire prevederile prezentei dispoziţii."
          % first)
    doc.p("**Art. %d.** Prezenta dispoziţie se comunică %s, Agenţiei Judeţene pentru Plăţi şi Inspecţie "
          "Socială [JUDET] şi Instituţiei Prefectului - judeţul [JUDET], prin grija secretarului general al "
          "unităţii administrativ-teritoriale." % (first + 1, appeal_subject + "ui"))
    doc.p("**Art. %d.** Împotriva prezentei dispoziţii %s poate formula plângere prealabilă la emitent, în "
          "termen de 30 de zile de la comunicare, iar apoi se poate adresa instanţei de contencios administrativ "
          "competente, potrivit Legii contenciosului administrativ nr. 554/2004, cu modificările şi "
          "completările ulterioare." % (first + 2, appeal_subject), after=240)


def signatures(doc):
    doc.table([4819, 4819],
              [["PRIMAR,", "Contrasemnează pentru legalitate,"],
               ["", "SECRETAR GENERAL,"],
               ["[PRIMAR]", "[SECRETAR]"],
               ["....................", "...................."]],
              borders=False, size=21, align="cc")


def rights(doc, both, aid_only, supplement_only):
    """One paragraph of three: for a household with the heating aid and a supplement, with the aid only,
    with a supplement only."""
    with doc.block("AJUTOR"):
        with doc.block("SUPLIMENT"):
            both()
        with doc.block("FARA SUPLIMENT"):
            aid_only()
    with doc.block("FARA AJUTOR"):
        supplement_only()


def rights_table(doc):
    with doc.block("AJUTOR"):
        doc.table([6638, 3000],
                  [["Ajutor pentru încălzirea locuinţei", "[CUAJUT]"],
                   ["Procentul de compensare (lit. [Litera])", "[SUMA] %"],
                   ["Tariful / preţul de referinţă", "[TARIF] lei"],
                   ["Ajutorul lunar maxim", "[VALMAX] lei"],
                   ["Numărul de luni", "[PERIOADA]"],
                   ["Total pe perioada acordării", "[TOTAL] lei"]],
                  size=21, align="lr")
    with doc.block("SUPLIMENT"):
        with doc.block("AJUTOR"):
            doc.space()
        rows = [("LEMNE", "[SL]", "Combustibili solizi şi/sau petrolieri", "[SUMAL]"),
                ("GAZE", "[SG]", "Gaze naturale", "[SUMAG]"),
                ("ENERGIE ELECTRICA", "[SE]", "Energie electrică", "[SUMAE]"),
                ("ENERGIE TERMICA", "[ST]", "Energie termică", "[SUMAT]")]
        table = dict(size=21, align="clr")
        doc.table([638, 6000, 3000], [["", "Supliment pentru energie", "lei / lună"]], bold_first_row=True, **table)
        for block, mark, name, amount in rows:
            with doc.block(block):
                doc.table([638, 6000, 3000], [[mark, name, amount]], **table)


def establishment():
    doc = Document("Dispoziţie de stabilire a dreptului", font_size=21)
    heading(doc, "privind acordarea ajutorului pentru încălzirea locuinţei şi/sau a suplimentului pentru energie")
    application_ground(doc)
    legal_grounds(doc)

    def article1(granted):
        return lambda: doc.p("**Art. 1.** Se acordă [Dlui] **[NUME]**, CNP [CNP], cu domiciliul în [Domiciliu], "
                             "începând cu data de [DATA01], " + granted + ", după cum urmează:", after=120)
    rights(doc, article1("ajutorul pentru încălzirea locuinţei şi suplimentul pentru energie"),
           article1("ajutorul pentru încălzirea locuinţei"), article1("suplimentul pentru energie"))
    rights_table(doc)
    duty = (" Titularul are obligaţia de a comunica în scris primăriei, în termen de 5 zile, orice modificare a "
            "componenţei familiei, a veniturilor sau a sistemului de încălzire.")

    def article2(granted):
        return lambda: doc.p("**Art. 2.** " + granted + duty, before=240)
    rights(doc, article2("Ajutorul pentru încălzirea locuinţei se acordă pentru perioada sezonului rece, în limita "
                         "numărului de luni arătat mai sus, iar suplimentul pentru energie lunar, cât timp se menţin "
                         "condiţiile de acordare."),
           article2("Ajutorul pentru încălzirea locuinţei se acordă pentru perioada sezonului rece, în limita "
                    "numărului de luni arătat mai sus."),
           article2("Suplimentul pentru energie se acordă lunar, cât timp se menţin condiţiile de acordare."))
    closing_articles(doc, 3, "titularul")
    signatures(doc)
    return doc


def modification():
    doc = Document("Dispoziţie de modificare a dreptului", font_size=21)
    heading(doc, "privind modificarea ajutorului pentru încălzirea locuinţei şi/sau a suplimentului pentru "
                 "energie")
    doc.p("Având în vedere cererea şi declaraţia pe propria răspundere nr. [NRDATACERE], depusă de [Dlui] "
          "**[NUME]**, CNP [CNP], cu domiciliul în [Domiciliu], prin care au fost declarate modificări ale "
          "componenţei familiei, ale veniturilor sau ale sistemului de încălzire, precum şi referatul "
          "compartimentului de asistenţă socială;", indent=360)
    legal_grounds(doc)

    def article1(right):
        return lambda: doc.p("**Art. 1.** Începând cu data de [DATA01], dreptul [Dlui] **[NUME]**, CNP [CNP], cu "
                             "domiciliul în [Domiciliu], " + right + " se modifică şi se stabileşte după cum urmează:",
                             after=120)
    rights(doc, article1("la ajutorul pentru încălzirea locuinţei şi la suplimentul pentru energie"),
           article1("la ajutorul pentru încălzirea locuinţei"), article1("la suplimentul pentru energie"))
    rights_table(doc)
    doc.p("**Art. 2.** Celelalte prevederi ale dispoziţiei de acordare a dreptului rămân neschimbate. Titularul "
          "are obligaţia de a comunica în scris primăriei, în termen de 5 zile, orice nouă modificare a "
          "componenţei familiei, a veniturilor sau a sistemului de încălzire.", before=240)
    closing_articles(doc, 3, "titularul")
    signatures(doc)
    return doc


def rejection():
    doc = Document("Dispoziţie de respingere a cererii", font_size=21)
    heading(doc, "privind respingerea cererii de acordare a ajutorului pentru încălzirea locuinţei şi/sau a "
                 "suplimentului pentru energie")
    application_ground(doc)
    legal_grounds(doc, "art. 3, art. 5 şi art. 6")
    doc.p("**Art. 1.** Se respinge cererea nr. [NRCERERE] din [DATACERERE] a [Dlui] **[NUME]**, CNP [CNP], "
          "cu domiciliul în [Domiciliu], privind acordarea ajutorului pentru încălzirea locuinţei şi/sau a "
          "suplimentului pentru energie.")
    doc.p("**Art. 2.** Motivul respingerii: [Motiv].")
    closing_articles(doc, 3, "solicitantul")
    signatures(doc)
    return doc


def main():
    for name, make in (("Stabilire.rtf", establishment), ("Modificare.rtf", modification),
                       ("Respingere.rtf", rejection)):
        make().save(os.path.join(TEMPLATES, name))


if __name__ == "__main__":
    main()
