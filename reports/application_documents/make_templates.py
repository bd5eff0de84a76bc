#!/usr/bin/env python3
"""Writes the program's default RTF templates into resources/templates.

    python3 make_templates.py

Placeholders are the ones the application documents fill (application form, short form, social
inquiry, referat). A placeholder written in capitals and longer than 4 characters gets its value in
capitals; [Domiciliu] or [Dlui] keep the value as given. A paragraph holding [Membru] is written once
per family member. The forms that the engine fills only up to
the hidden word "terminoiu" carry, after it, the pages the applicant completes by hand; those are
copied unchanged.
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
DOTS = "................................................"
W = TEXT_WIDTH


def box(placeholder):
    """A check box the program ticks: "[X]" or "[ ]"."""
    return "[" + placeholder + "]"


def family_table(doc):
    """The household: one row, written once per member and per blank row the program adds."""
    doc.table([500, 2900, 1900, 1700, 1300, 1338],
              [["Nr. crt.", "Numele şi prenumele", "CNP", "Relaţia cu solicitantul", "Venit net lunar (lei)",
                "Semnătura"],
               ["[MNR]", "[MNUME]", "[MCNP]", "[MREL]", "[MVENIT]", ""]],
              size=18, bold_first_row=True, align="cllcrl", row_lines=True)


def income_table(doc):
    incomes = [
        "Salarii şi alte drepturi salariale",
        "Venituri din activităţi independente / drepturi de autor",
        "Pensii (limită de vârstă, invaliditate, urmaş, agricultori etc.)",
        "Indemnizaţie de şomaj",
        "Alocaţie de stat pentru copii / alocaţie pentru susţinerea familiei",
        "Indemnizaţii pentru creşterea copilului / persoane cu handicap",
        "Venituri din cedarea folosinţei bunurilor (chirii, arendă)",
        "Venituri din activităţi agricole",
        "Pensie de întreţinere, burse, alte venituri",
    ]
    doc.table([5638, 2000, 2000],
              [["Tipul venitului", "Suma (lei)", "Document doveditor"]] + [[x, "", ""] for x in incomes],
              size=18, bold_first_row=True, align="lrl")


def goods_table(doc):
    goods = [
        "Clădiri sau alte spaţii locative în afara locuinţei de domiciliu şi a anexelor gospodăreşti",
        "Terenuri de împrejmuire a locuinţei peste 1.000 mp în zona urbană sau 2.000 mp în zona rurală",
        "Autoturism şi/sau motocicletă cu o vechime mai mică de 10 ani (cu excepţia celor adaptate "
        "pentru persoanele cu handicap)",
        "Două sau mai multe autoturisme şi/sau motociclete cu o vechime mai mare de 10 ani",
        "Autoutilitare, autocamioane, remorci, autobuze, microbuze, şalupe, scutere de apă, iahturi",
        "Utilaje agricole, tractor, combină autopropulsată; utilaje de prelucrare agricolă",
        "Utilaje de prelucrat lemnul (gater sau alte utilaje acţionate hidraulic, mecanic sau electric)",
        "Depozite bancare cu o valoare de peste 3.000 lei",
        "Suprafeţe de teren, animale şi/sau păsări care depăşesc limitele prevăzute de lege",
    ]
    doc.table([7238, 1200, 1200],
              [["Bunul deţinut de membrii familiei", "DA", "NU"]] + [[x, "[ ]", "[ ]"] for x in goods],
              size=18, bold_first_row=True, align="lcc")


def supplier_rows():
    return [
        ["Sursa de energie", "Supliment", "Furnizor", "Cod client", "Cod loc de consum (POD)"],
        ["Combustibili solizi şi/sau petrolieri", box("[SL]"), "-", "-", "-"],
        ["Gaze naturale", box("[SG]"), "[FURNG]", "[CODCLG]", "[PODG]"],
        ["Energie electrică", box("[SE]"), "[FURNE]", "[CODCLE]", "[PODE]"],
        ["Energie termică", box("[ST]"), "[FURNT]", "[CODCLT]", "-"],
    ]


def heating_system():
    return ("sistemul de încălzire utilizat: " + box("[HT]") + " energie termică  " + box("[HG]") + " gaze naturale  "
            + box("[HE]") + " energie electrică  " + box("[HL]") + " combustibili solizi şi/sau petrolieri")


def domicile_rows(doc):
    """The applicant's own locality and address (the town hall's name is [UAT])."""
    doc.table([4200, 5438],
              [["Domiciliul: localitatea **[LOCALITATE]**", "Adresa: **[ADRESA]**"]])


def members(doc, heading):
    doc.p(heading, before=120, after=60)
    doc.p("[Membru]", indent=400, after=20)


def application_heading(doc, annex):
    doc.p(annex, align="r", size=20, bold=True, after=0)
    doc.p("la normele metodologice de aplicare a Legii nr. 226/2021", align="r", size=18, after=240)
    doc.p("Nr. înregistrare [NR_CERE]/[DATACERE]", align="l", after=0)
    doc.p("Către Primăria [UAT]", align="l", bold=True, after=240)


def signature_block(doc):
    """Date, name and signature in one row that never parts from the text above it."""
    doc.keep_with_next()
    doc.space()
    doc.keep_with_next()
    doc.table([4819, 4819],
              [["Data: [DATACERE]", "Numele şi prenumele solicitantului:\n[NUMEP]\nSemnătura ...................................."]],
              borders=False, size=22, align="lc", keep=True)


def application_form():
    doc = Document("Cerere şi declaraţie pe propria răspundere - Anexa 26")
    application_heading(doc, "ANEXA Nr. 26")
    doc.p("CERERE ŞI DECLARAŢIE PE PROPRIA RĂSPUNDERE", align="c", size=28, bold=True, after=0)
    doc.p("pentru acordarea ajutorului pentru încălzirea locuinţei şi/sau a suplimentului pentru energie",
          align="c", bold=True, after=240)

    doc.p("**A. Date privind solicitantul**", before=120)
    doc.table([3212, 3213, 3213],
              [["Numele: **[NUME]**", "Prenumele: **[PRENUME]**", "CNP: **[CNP]**"],
               ["Act de identitate: seria ...... nr. ............", "Eliberat de: ...................",
                "La data de: ..................."]])
    domicile_rows(doc)
    doc.table([3212, 3213, 3213],
              [["Telefon: ........................", "E-mail: ........................",
                "Starea civilă: ........................"]])

    doc.p("**B. Solicit acordarea următoarelor drepturi**", before=240)
    doc.p(box("[AI]") + " **Ajutor pentru încălzirea locuinţei** în sezonul rece cu energie termică.", indent=0)
    doc.p("Locuinţa are [NRCAM] camere; " + heating_system() + ".", indent=0)
    doc.p("Pentru încălzirea cu energie termică: furnizor [FURNTI], cod client [CODCLTI].", indent=400)
    doc.p(box("[SU]") + " **Supliment pentru energie**, acordat lunar, pentru:", before=120)
    doc.table([2638, 1000, 2200, 1800, 2000], supplier_rows(), size=18, bold_first_row=True,
              align="lclll")

    doc.p("**C. Veniturile familiei**", before=240)
    doc.p("Venitul net total al familiei în luna anterioară depunerii cererii: **[TVENIT] lei**; "
          "venitul net mediu lunar pe membru de familie: **[VENITM] lei**.")
    members(doc, "Membrii familiei, aşa cum sunt înregistraţi:")

    doc.p("**D. Declaraţie**", before=240)
    doc.p("Subsemnatul(a) [NUMEP], CNP [CNP], declar pe propria răspundere, cunoscând prevederile "
          "art. 326 din Codul penal privind falsul în declaraţii, că datele înscrise în prezenta cerere, "
          "precum şi cele din anexele ei, sunt complete şi corespund realităţii.")
    doc.p("Mă oblig să comunic primăriei, în termen de 10 zile, orice modificare intervenită în componenţa "
          "familiei, în veniturile acesteia sau în bunurile deţinute, care poate conduce la încetarea sau "
          "modificarea dreptului.")
    doc.p("Sunt de acord ca datele mele personale şi ale membrilor familiei să fie prelucrate de primărie "
          "şi de agenţia pentru plăţi şi inspecţie socială în scopul stabilirii şi plăţii drepturilor.")
    signature_block(doc)

    doc.page()
    doc.p("**E. Componenţa familiei** (solicitantul şi persoanele care locuiesc şi gospodăresc împreună cu el)",
          after=120)
    family_table(doc)
    doc.marker()
    doc.p("**F. Veniturile nete ale membrilor familiei** realizate în luna anterioară depunerii cererii",
          before=240, after=120)
    income_table(doc)
    doc.page()
    doc.p("**G. Bunuri deţinute de membrii familiei** (bifaţi căsuţa corespunzătoare)", after=120)
    goods_table(doc)
    doc.p("**H. Date privind locuinţa**", before=240)
    doc.p("Locuinţa este: [ ] proprietate  [ ] închiriată  [ ] comodat  [ ] altă situaţie: " + DOTS)
    doc.p("Tipul locuinţei: [ ] casă  [ ] apartament la bloc; suprafaţa locuibilă: ........ mp.")
    doc.p("Titularul contractului cu furnizorul de energie: " + DOTS)
    doc.p("**I. Documente anexate**", before=240)
    for line in ("Actele de identitate ale membrilor familiei şi certificatele de naştere ale copiilor;",
                 "Actul care dovedeşte calitatea de proprietar, chiriaş sau comodatar al locuinţei;",
                 "Adeverinţe de venit, cupoane de pensie sau de indemnizaţie pentru luna anterioară;",
                 "Ultima factură a furnizorului de energie (pentru gaze naturale, energie electrică sau "
                 "energie termică);",
                 "Alte documente: " + DOTS):
        doc.p("[ ] " + line, indent=400)
    doc.space(360)
    doc.table([4819, 4819],
              [["Data: .........................", "Semnătura solicitantului: ........................"],
               ["Verificat de: .........................", "Semnătura: ........................"]],
              borders=False, size=22, align="lc")
    return doc


def short_form():
    doc = Document("Cerere - Anexa 2 - Forma prescurtata")
    application_heading(doc, "ANEXA Nr. 2 - formă prescurtată")
    doc.p("CERERE", align="c", size=28, bold=True, after=0)
    doc.p("pentru acordarea ajutorului pentru încălzirea locuinţei şi/sau a suplimentului pentru energie",
          align="c", bold=True, after=0)
    doc.p("(pentru familiile şi persoanele singure beneficiare de ajutor social sau de alocaţie pentru "
          "susţinerea familiei)", align="c", size=20, after=240)

    doc.p("**A. Date privind solicitantul**")
    doc.table([3212, 3213, 3213],
              [["Numele: **[NUME]**", "Prenumele: **[PRENUME]**", "CNP: **[CNP]**"]])
    domicile_rows(doc)

    doc.p("**B. Solicit**", before=240)
    doc.p(box("[AI]") + " **Ajutor pentru încălzirea locuinţei**; pentru energie termică: furnizor [FURNTI], "
          "cod client [CODCLTI].")
    doc.p("Locuinţa are [NRCAM] camere; " + heating_system() + ".")
    doc.p(box("[SU]") + " **Supliment pentru energie**, pentru:", before=120)
    doc.table([2638, 1000, 2200, 1800, 2000], supplier_rows(), size=18, bold_first_row=True,
              align="lclll")

    doc.p("**C. Declaraţie**", before=240)
    doc.p("Subsemnatul(a) [NUMEP], CNP [CNP], declar pe propria răspundere că datele privind componenţa "
          "familiei, veniturile şi bunurile sunt cele din dosarul de ajutor social / alocaţie pentru "
          "susţinerea familiei şi că nu au intervenit modificări. Cunosc prevederile art. 326 din Codul "
          "penal privind falsul în declaraţii.")
    members(doc, "Membrii familiei, aşa cum sunt înregistraţi:")
    signature_block(doc)

    doc.space(240)
    doc.marker()
    doc.p("**Documente anexate**", after=120)
    for line in ("Ultima factură a furnizorului de energie, după caz;",
                 "Actul care dovedeşte calitatea de titular al contractului cu furnizorul;",
                 "Alte documente: " + DOTS):
        doc.p("[ ] " + line, indent=400)
    doc.space(240)
    doc.p("Se completează de primărie: dreptul de ajutor social / alocaţie pentru susţinerea familiei "
          "stabilit prin dispoziţia nr. .......... din ..........", size=20)
    return doc


def social_inquiry():
    doc = Document("Ancheta sociala")
    doc.p("ROMÂNIA", align="l", bold=True, after=0)
    doc.p("PRIMĂRIA [UAT]", align="l", bold=True, after=0)
    doc.p("Serviciul public de asistenţă socială", align="l", after=0)
    doc.p("Nr. .......... din [DATAAZI]", align="l", after=360)
    doc.p("ANCHETĂ SOCIALĂ", align="c", size=28, bold=True, after=0)
    doc.p("pentru verificarea situaţiei declarate în cererea de acordare a ajutorului pentru încălzirea "
          "locuinţei şi/sau a suplimentului pentru energie", align="c", after=360)

    doc.p("Ancheta socială a fost efectuată la data de [DATAAZI] la domiciliul titularului [TITULAR], "
          "pentru cererea nr. [NR_CERE] din [DATACERE].")
    doc.p("**1. Date de identificare ale titularului**", before=240)
    doc.table([3212, 3213, 3213],
              [["Numele: **[NUME]**", "Prenumele: **[PRENUME]**", "CNP: **[CNP]**"],
               ["Act de identitate: ..........", "Starea civilă: ..........", ""]])
    doc.p("Domiciliul: **[Domiciliu]**", before=60)
    doc.p("**2. Componenţa familiei**", before=240, after=60)
    members(doc, "Membrii înregistraţi în cerere:")
    doc.p("Persoane constatate la anchetă, altele decât cele de mai sus:", before=120, after=60)
    doc.table([500, 3400, 2100, 2300, 1338],
              [["Nr.", "Numele şi prenumele", "CNP", "Relaţia cu titularul", "Ocupaţia"]]
              + [[str(i + 1), "", "", "", ""] for i in range(3)],
              size=18, bold_first_row=True, align="cllll")
    doc.p("**3. Veniturile familiei**", before=240)
    doc.p("Venitul net total declarat: **[TVENIT] lei**; venitul net mediu lunar pe membru de familie: "
          "**[VENITM] lei**. Venituri constatate la anchetă: " + DOTS)
    doc.p("**4. Condiţii de locuit**", before=240)
    doc.p("Tipul locuinţei: [ ] casă  [ ] apartament; număr de camere declarat: [NRCAM]; starea locuinţei: "
          "[ ] bună  [ ] satisfăcătoare  [ ] precară.")
    doc.p("Declarat în cerere: " + heating_system() + ".")
    doc.p("Alte surse de încălzire în locuinţă: [ ] nu  [ ] da: " + DOTS)
    doc.p("**5. Bunuri constatate în gospodărie**", before=240)
    doc.p(DOTS + DOTS)
    doc.p(DOTS + DOTS)
    # The conclusions start a page of their own, with the signatures under them and the holder's
    # declaration: however long the household's list, nothing signed is left alone on a page.
    doc.page()
    doc.p("**6. Concluzii şi propuneri**")
    doc.p("În urma anchetei se constată că datele declarate [ ] corespund  [ ] nu corespund realităţii. "
          "Se propune [ ] acordarea  [ ] respingerea dreptului.")
    doc.p(DOTS + DOTS)
    doc.space(360)
    # One row, so that the titles, names and signatures never part over a page break.
    doc.table([4819, 4819],
              [["Data: [DATAAZI]\nÎntocmit,\n[INTOCMIT]\nSemnătura ....................",
                "\nTitular,\n[TITULAR]\nSemnătura ...................."]],
              borders=False, size=22, align="cc", keep=True)

    doc.p("DECLARAŢIE", align="c", size=26, bold=True, before=720, after=240)
    doc.p("Subsemnatul(a) [TITULAR], CNP [CNP], domiciliat(ă) în [Domiciliu], declar că am fost de faţă la "
          "efectuarea anchetei sociale din data de [DATAAZI], pentru cererea nr. [NR_CERE] din [DATACERE], "
          "şi că informaţiile furnizate sunt reale şi complete.")
    doc.p("Am luat la cunoştinţă că ancheta socială poate fi repetată oricând pe durata acordării "
          "dreptului şi că declararea unor date false atrage recuperarea sumelor încasate necuvenit.")
    doc.space(480)
    doc.table([4819, 4819],
              [["Data: [DATAAZI]", "Declarant,\n[TITULAR]\nSemnătura ...................."],
               ["", "Am efectuat ancheta,\n[INTOCMIT]\nSemnătura ...................."]],
              borders=False, size=22, align="lc", keep=True)
    return doc


def referat():
    doc = Document("Referat")
    doc.p("ROMÂNIA", align="l", bold=True, after=0)
    doc.p("JUDEŢUL [JUDET]", align="l", bold=True, after=0)
    doc.p("PRIMĂRIA [LOCALIT]", align="l", bold=True, after=0)
    doc.p("Compartimentul de asistenţă socială", align="l", after=0)
    doc.p("Nr. [NRREF] din [DATAREF]", align="l", after=480)
    doc.p("REFERAT", align="c", size=28, bold=True, after=0)
    doc.p("privind acordarea ajutorului pentru încălzirea locuinţei şi/sau a suplimentului pentru energie",
          align="c", bold=True, after=360)

    # [Dlui] is a dative ("domnului " / "doamnei "): the sentence is built around it, and nothing
    # else in the text depends on whether the applicant is a man or a woman.
    doc.p("Prin cererea nr. [NRCERERE] din [DATACERERE], înregistrată la Primăria [LOCALIT], s-a solicitat "
          "acordarea ajutorului pentru încălzirea locuinţei şi/sau a suplimentului pentru energie, în temeiul "
          "Legii nr. 226/2021 privind stabilirea măsurilor de protecţie socială pentru consumatorul vulnerabil "
          "de energie şi al normelor metodologice de aplicare a acesteia, aprobate prin H.G. nr. 1073/2021.")
    doc.p("Titularul cererii: **[NUME]**, CNP [CNP], cu domiciliul în [Domiciliu].")
    doc.p("Analizând cererea şi declaraţia pe propria răspundere, precum şi actele doveditoare anexate, "
          "constatăm că sunt îndeplinite condiţiile prevăzute de lege şi propunem să se acorde "
          "[Dlui]**[NUME]** următoarele drepturi:", after=120)
    doc.table([6638, 3000],
              [["Ajutor pentru încălzirea locuinţei", ""],
               ["Procentul de compensare", "[Procent]"],
               ["Valoarea de referinţă / tariful", "[TarifLei]"],
               ["Ajutorul lunar maxim", "[ValmaxLei]"],
               ["Total pe perioada acordării", "[TotalLei]"]],
              size=22, bold_first_row=True, align="lr")
    doc.space()
    doc.table([6638, 3000],
              [["Supliment pentru energie", "pe lună"],
               ["Combustibili solizi şi/sau petrolieri", "[SuplLei]"],
               ["Gaze naturale", "[SupgLei]"],
               ["Energie electrică", "[SupeLei]"],
               ["Energie termică", "[SuptLei]"]],
              size=22, bold_first_row=True, align="lr")
    doc.p("Drepturile se acordă începând cu luna depunerii cererii, pentru cererile depuse până la data de "
          "20 a lunii, respectiv începând cu luna următoare, pentru cele depuse după această dată.",
          before=240)
    doc.p("Faţă de cele de mai sus, propunem emiterea dispoziţiei primarului de acordare a drepturilor.")
    doc.space(480)
    doc.table([3212, 3213, 3213],
              [["Întocmit,", "Director,", "Secretar general,"],
               ["[INTOCMIT]", "[DIRECTOR]", "[SECRETAR]"],
               ["....................", "....................", "...................."]],
              borders=False, size=22, align="ccc")
    return doc


def main():
    for name, make in (("ModCerere.rtf", application_form), ("ModCerereS.rtf", short_form),
                       ("ModelAncheta2.rtf", social_inquiry), ("Referat.rtf", referat)):
        make().save(os.path.join(TEMPLATES, name))


if __name__ == "__main__":
    main()
