<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>QmlUpdateFacility</name>
    <message>
        <source>The update facility&apos;s options are read when it is made; set them in its declaration.</source>
        <translation>Die Einstellungen der Update-Funktion werden gelesen, wenn sie angelegt wird; legen Sie sie in ihrer Deklaration fest.</translation>
    </message>
    <message>
        <source>The update facility is made when its declaration is complete; check from then on (in Component.onCompleted, say).</source>
        <translation>Die Update-Funktion wird angelegt, sobald ihre Deklaration vollständig ist; suchen Sie erst ab dann nach Updates (etwa in Component.onCompleted).</translation>
    </message>
    <message>
        <source>The key list %1 cannot be read: give a resource (qrc:/…) or a local file</source>
        <translation>Die Schlüsselliste %1 kann nicht gelesen werden: geben Sie eine Ressource (qrc:/…) oder eine lokale Datei an</translation>
    </message>
    <message>
        <source>The key list %1 cannot be opened: %2; check the resource&apos;s path (qrc:/…) or the file&apos;s</source>
        <translation>Die Schlüsselliste %1 lässt sich nicht öffnen: %2; prüfen Sie den Pfad der Ressource (qrc:/…) oder der Datei</translation>
    </message>
    <message>
        <source>The key list %1 cannot be read: it is empty</source>
        <translation>Die Schlüsselliste %1 kann nicht gelesen werden: sie ist leer</translation>
    </message>
</context>
<context>
    <name>Solvane::UpdatePrompt</name>
    <message>
        <source>%1 MiB</source>
        <translation>%1 MiB</translation>
    </message>
    <message>
        <source>%1 MiB of %2 MiB (%3 %)</source>
        <extracomment>Received and total mebibytes of a download, and the percentage received</extracomment>
        <translation>%1 MiB von %2 MiB (%3 %)</translation>
    </message>
    <message>
        <source>Download: %1</source>
        <extracomment>The size of what installing the update downloads, such as &quot;12 MB&quot;</extracomment>
        <translation>Download: %1</translation>
    </message>
</context>
<context>
    <name>UpdateCheck</name>
    <message>
        <source>The update feed address is refused: %1</source>
        <extracomment>%1 says why, as a clause in lower case</extracomment>
        <translation>Die Adresse des Update-Feeds wird abgelehnt: %1</translation>
    </message>
    <message>
        <source>No update feed address is set, so there is nothing to check</source>
        <translation>Es ist keine Adresse für den Update-Feed festgelegt, daher gibt es nichts zu prüfen</translation>
    </message>
    <message numerus="yes">
        <source>A check interval of %1 seconds is refused: use 0 to turn scheduled checks off, or from %2 to %3 seconds (an hour to a year)</source>
        <translation>
            <numerusform>Ein Prüfintervall von %L1 Sekunde wird abgelehnt: verwenden Sie 0, um geplante Prüfungen auszuschalten, oder %L2 bis %L3 Sekunden (eine Stunde bis ein Jahr)</numerusform>
            <numerusform>Ein Prüfintervall von %L1 Sekunden wird abgelehnt: verwenden Sie 0, um geplante Prüfungen auszuschalten, oder %L2 bis %L3 Sekunden (eine Stunde bis ein Jahr)</numerusform>
        </translation>
    </message>
    <message>
        <source>The check was cancelled</source>
        <translation>Die Prüfung wurde abgebrochen</translation>
    </message>
    <message>
        <source>%1 was updated to version %2, the newest version available.</source>
        <extracomment>%1 is the application&apos;s name, %2 its version</extracomment>
        <translation>%1 wurde auf Version %2 aktualisiert, die neueste verfügbare Version.</translation>
    </message>
    <message>
        <source>%1 %2 is the newest version available.</source>
        <extracomment>%1 is the application&apos;s name, %2 its version</extracomment>
        <translation>%1 %2 ist die neueste verfügbare Version.</translation>
    </message>
    <message>
        <source> You chose to skip version %1.</source>
        <extracomment>A sentence added to the one before: keep the leading space</extracomment>
        <translation> Sie haben entschieden, Version %1 zu überspringen.</translation>
    </message>
    <message>
        <source>%1 %2 is ready and will be installed when you quit.</source>
        <translation>%1 %2 ist bereit und wird beim Beenden installiert.</translation>
    </message>
    <message>
        <source>Version %1 is no longer offered by the update feed, so it was not installed</source>
        <translation>Version %1 wird vom Update-Feed nicht mehr angeboten und wurde daher nicht installiert</translation>
    </message>
    <message>
        <source>The update feed that offered version %1 has expired or been replaced, so it was not installed; check for updates again</source>
        <translation>Der Update-Feed, der Version %1 angeboten hat, ist abgelaufen oder wurde ersetzt, daher wurde sie nicht installiert; suchen Sie erneut nach Updates</translation>
    </message>
    <message>
        <source>they are not the notes the publisher signed</source>
        <extracomment>Why release notes could not be loaded: &quot;they&quot; are the notes</extracomment>
        <translation>es sind nicht die Hinweise, die der Herausgeber signiert hat</translation>
    </message>
    <message>
        <source>The release notes could not be loaded: %1</source>
        <translation>Die Versionshinweise konnten nicht geladen werden: %1</translation>
    </message>
    <message>
        <source>nothing offered it</source>
        <extracomment>Why a staged update was not installed: no feed offered it</extracomment>
        <translation>nichts hat sie angeboten</translation>
    </message>
    <message>
        <source>Version %1 is installed but could not be started; please start %2 again.</source>
        <translation>Version %1 ist installiert, konnte aber nicht gestartet werden; bitte starten Sie %2 erneut.</translation>
    </message>
    <message>
        <source>UpdateFacility::%1 needs the application object: make the QGuiApplication (or QCoreApplication) first</source>
        <translation>UpdateFacility::%1 braucht das Anwendungsobjekt: legen Sie zuerst die QGuiApplication (oder QCoreApplication) an</translation>
    </message>
    <message>
        <source>UpdateFacility::%1 was called from a thread other than the application&apos;s; call it from the thread that runs the application&apos;s event loop</source>
        <translation>UpdateFacility::%1 wurde aus einem anderen Thread als dem der Anwendung aufgerufen; rufen Sie es aus dem Thread auf, der die Ereignisschleife der Anwendung ausführt</translation>
    </message>
    <message>
        <source>The update key in UpdateFacility::Options::publicKey is refused: %1</source>
        <translation>Der Update-Schlüssel in UpdateFacility::Options::publicKey wird abgelehnt: %1</translation>
    </message>
    <message>
        <source>UpdateFacility::Options has both a public key and a key list: set the key list only (its release keys sign what the one key signed)</source>
        <translation>UpdateFacility::Options hat sowohl einen öffentlichen Schlüssel als auch eine Schlüsselliste: legen Sie nur die Schlüsselliste fest (ihre Release-Schlüssel signieren, was der eine Schlüssel signiert hat)</translation>
    </message>
    <message>
        <source>The key list in UpdateFacility::Options::setKeyList() is refused: %1</source>
        <translation>Die Schlüsselliste in UpdateFacility::Options::setKeyList() wird abgelehnt: %1</translation>
    </message>
</context>
<context>
    <name>UpdateDialogModel</name>
    <message>
        <source>Software Update</source>
        <translation>Softwareaktualisierung</translation>
    </message>
    <message>
        <source>Checking for updates…</source>
        <translation>Suche nach Updates …</translation>
    </message>
    <message>
        <source>You&apos;re up to date!</source>
        <translation>Sie sind auf dem neuesten Stand!</translation>
    </message>
    <message>
        <source>A new version of %1 is available</source>
        <translation>Eine neue Version von %1 ist verfügbar</translation>
    </message>
    <message>
        <source>Update check failed</source>
        <translation>Die Suche nach Updates ist fehlgeschlagen</translation>
    </message>
    <message>
        <source>Downloading update…</source>
        <translation>Update wird heruntergeladen …</translation>
    </message>
    <message>
        <source>Installing update…</source>
        <translation>Update wird installiert …</translation>
    </message>
    <message>
        <source>The update could not be installed</source>
        <translation>Das Update konnte nicht installiert werden</translation>
    </message>
    <message>
        <source>%1 %2 is available; you have %3.</source>
        <translation>%1 %2 ist verfügbar; Sie haben %3.</translation>
    </message>
    <message>
        <source>This is a critical update.</source>
        <translation>Dies ist ein kritisches Update.</translation>
    </message>
    <message>
        <source>%1.</source>
        <extracomment>The download&apos;s size, as a sentence of its own (&quot;Download: 23 MB.&quot;)</extracomment>
        <translation>%1.</translation>
    </message>
    <message>
        <source>Install it by hand from its download page.</source>
        <translation>Installieren Sie es von Hand über seine Download-Seite.</translation>
    </message>
    <message>
        <source>Install it by hand from the publisher&apos;s site.</source>
        <translation>Installieren Sie es von Hand über die Website des Herausgebers.</translation>
    </message>
    <message>
        <source>No release notes.</source>
        <translation>Keine Versionshinweise.</translation>
    </message>
    <message>
        <source>Automatically download and install updates</source>
        <translation>Updates automatisch herunterladen und installieren</translation>
    </message>
    <message>
        <source>Skip This Version</source>
        <translation>Diese Version überspringen</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>Später erinnern</translation>
    </message>
    <message>
        <source>Install on Quit</source>
        <translation>Beim Beenden installieren</translation>
    </message>
    <message>
        <source>Install Update</source>
        <translation>Update installieren</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Open Download Page</source>
        <translation>Download-Seite öffnen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>UpdateFeed</name>
    <message>
        <source>The update feed is not a valid appcast: line %1, column %2: %3</source>
        <translation>Der Update-Feed ist kein gültiger Appcast: Zeile %1, Spalte %2: %3</translation>
    </message>
    <message>
        <source>an item nests elements more than %1 deep</source>
        <translation>ein Eintrag verschachtelt Elemente mehr als %L1 Ebenen tief</translation>
    </message>
    <message>
        <source>it declares a document type, which an update feed must not do</source>
        <translation>er deklariert einen Dokumenttyp, was ein Update-Feed nicht darf</translation>
    </message>
    <message>
        <source>the document is not an RSS feed</source>
        <translation>das Dokument ist kein RSS-Feed</translation>
    </message>
    <message>
        <source>the feed has more than one channel</source>
        <translation>der Feed hat mehr als einen Kanal</translation>
    </message>
    <message>
        <source>the feed says more than once when it was signed or until when it is valid</source>
        <translation>der Feed gibt mehr als einmal an, wann er signiert wurde oder bis wann er gültig ist</translation>
    </message>
    <message>
        <source>the feed has no channel</source>
        <translation>der Feed hat keinen Kanal</translation>
    </message>
    <message>
        <source>The update feed could not be verified: %1</source>
        <extracomment>%1 says why, as a clause in lower case whose subject &quot;it&quot; is the feed</extracomment>
        <translation>Der Update-Feed konnte nicht überprüft werden: %1</translation>
    </message>
    <message>
        <source>d MMMM yyyy, HH:mm &apos;UTC&apos;</source>
        <extracomment>The day and time a feed was signed or expires, as QLocale::toString formats it.</extracomment>
        <translation>d. MMMM yyyy, HH:mm &apos;UTC&apos;</translation>
    </message>
    <message>
        <source>the signature library did not start</source>
        <translation>die Signaturbibliothek ist nicht gestartet</translation>
    </message>
    <message>
        <source>this build has no usable update key</source>
        <translation>dieser Build hat keinen brauchbaren Update-Schlüssel</translation>
    </message>
    <message>
        <source>it carries no signature</source>
        <translation>er trägt keine Signatur</translation>
    </message>
    <message>
        <source>it carries %1 signatures, more than the %2 a feed may have</source>
        <translation>er trägt %L1 Signaturen, mehr als die %L2, die ein Feed haben darf</translation>
    </message>
    <message>
        <source>its signature is malformed</source>
        <translation>seine Signatur ist fehlerhaft</translation>
    </message>
    <message>
        <source>it is not signed by this application&apos;s publisher, or it was changed after signing</source>
        <translation>er ist nicht vom Herausgeber dieser Anwendung signiert oder wurde nach dem Signieren verändert</translation>
    </message>
    <message>
        <source>it does not say when it was signed and until when it is valid</source>
        <translation>er gibt nicht an, wann er signiert wurde und bis wann er gültig ist</translation>
    </message>
    <message>
        <source>it was signed on %1, before the feed already seen here (signed on %2), so it may be an old feed served again to hold updates back</source>
        <translation>er wurde am %1 signiert, vor dem hier bereits gesehenen Feed (signiert am %2); es kann also ein alter Feed sein, der erneut ausgeliefert wird, um Updates zurückzuhalten</translation>
    </message>
    <message>
        <source>&lt;p&gt;(The release notes go on; this is as much as is shown here.)&lt;/p&gt;</source>
        <translation>&lt;p&gt;(Die Versionshinweise gehen weiter; mehr wird hier nicht angezeigt.)&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Updates cannot be checked for: this application&apos;s version &quot;%1&quot; cannot be ordered against the versions of an update feed (%2). Its publisher can give it a version such as 1.2.3, 1.2.3-beta.1 or 1.2.3+456</source>
        <translation>Es kann nicht nach Updates gesucht werden: die Version „%1“ dieser Anwendung lässt sich nicht mit den Versionen eines Update-Feeds vergleichen (%2). Ihr Herausgeber kann ihr eine Version wie 1.2.3, 1.2.3-beta.1 oder 1.2.3+456 geben</translation>
    </message>
    <message>
        <source>The feed also lists version %1, which could not be compared with this version and was not offered.</source>
        <translation>Der Feed führt auch Version %1, die sich nicht mit dieser Version vergleichen ließ und nicht angeboten wurde.</translation>
    </message>
    <message>
        <source>%1 and %2 others</source>
        <extracomment>%1 lists versions, %2 counts the versions not named</extracomment>
        <translation>%1 und %2 weitere</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <extracomment>%1 lists versions separated by commas, %2 is the last version</extracomment>
        <translation>%1 und %2</translation>
    </message>
    <message>
        <source>The feed also lists versions %1, which could not be compared with this version and were not offered.</source>
        <translation>Der Feed führt auch die Versionen %1, die sich nicht mit dieser Version vergleichen ließen und nicht angeboten wurden.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a valid web address</source>
        <translation>„%1“ ist keine gültige Webadresse</translation>
    </message>
    <message>
        <source>the address must not carry a user name or password</source>
        <translation>die Adresse darf keinen Benutzernamen und kein Passwort enthalten</translation>
    </message>
    <message>
        <source>plain http is only allowed to this computer&apos;s loopback address (127.0.0.0/8, ::1, or a localhost name that resolves there); use https for %1</source>
        <translation>unverschlüsseltes http ist nur zur Loopback-Adresse dieses Computers erlaubt (127.0.0.0/8, ::1 oder ein localhost-Name, der dorthin auflöst); verwenden Sie https für %1</translation>
    </message>
    <message>
        <source>the address must use https, not %1</source>
        <translation>die Adresse muss https verwenden, nicht %1</translation>
    </message>
    <message>
        <source>%1 resolves to no address</source>
        <translation>%1 löst zu keiner Adresse auf</translation>
    </message>
    <message>
        <source>%1 resolves to %2, not to this computer&apos;s loopback address, so plain http to it is refused; use https</source>
        <translation>%1 löst zu %2 auf, nicht zur Loopback-Adresse dieses Computers, daher wird unverschlüsseltes http dorthin abgelehnt; verwenden Sie https</translation>
    </message>
    <message>
        <source>its %1 has an empty part</source>
        <extracomment>%1 names a part of a version, such as &apos;build after &quot;+&quot;&apos;</extracomment>
        <translation>%1 hat einen leeren Abschnitt</translation>
    </message>
    <message>
        <source>its %1 has a number with a leading zero (%2), which has more than one reading</source>
        <translation>%1 hat eine Zahl mit führender Null (%2), die sich mehrdeutig lesen lässt</translation>
    </message>
    <message>
        <source>it is empty</source>
        <extracomment>Why a version cannot be read: &quot;it&quot; is the version</extracomment>
        <translation>sie ist leer</translation>
    </message>
    <message>
        <source>it is longer than %1 characters</source>
        <translation>sie ist länger als %L1 Zeichen</translation>
    </message>
    <message>
        <source>it holds %1, where only letters, digits, &quot;.&quot;, &quot;-&quot; and &quot;+&quot; are read</source>
        <translation>sie enthält %1, wobei nur Buchstaben, Ziffern, „.“, „-“ und „+“ gelesen werden</translation>
    </message>
    <message>
        <source>the character U+%1</source>
        <translation>das Zeichen U+%1</translation>
    </message>
    <message>
        <source>it has more than one &quot;+&quot;</source>
        <translation>sie hat mehr als ein „+“</translation>
    </message>
    <message>
        <source>build after &quot;+&quot;</source>
        <extracomment>A part of a version, as it fills &quot;its %1 has an empty part&quot;</extracomment>
        <translation>der Build-Teil nach „+“</translation>
    </message>
    <message>
        <source>pre-release after &quot;-&quot;</source>
        <translation>der Vorabversions-Teil nach „-“</translation>
    </message>
    <message>
        <source>it does not start with a number</source>
        <translation>sie beginnt nicht mit einer Zahl</translation>
    </message>
    <message>
        <source>it has an empty part between dots, or a dot at an end of its numbers</source>
        <translation>sie hat einen leeren Abschnitt zwischen Punkten oder einen Punkt am Anfang oder Ende ihrer Zahlen</translation>
    </message>
    <message>
        <source>it has a number with a leading zero (%1), which has more than one reading</source>
        <translation>sie hat eine Zahl mit führender Null (%1), die sich mehrdeutig lesen lässt</translation>
    </message>
    <message>
        <source>&quot;%1&quot; after its numbers could mean a later patch as well as a pre-release: write a pre-release as a1, b2 or rc3, or after a hyphen (1.2.3-beta.1)</source>
        <translation>„%1“ nach ihren Zahlen könnte sowohl einen späteren Patch als auch eine Vorabversion bedeuten: schreiben Sie eine Vorabversion als a1, b2 oder rc3 oder nach einem Bindestrich (1.2.3-beta.1)</translation>
    </message>
    <message>
        <source>it gives two pre-releases, &quot;%1&quot; and another after &quot;-&quot;</source>
        <translation>sie gibt zwei Vorabversionen an, „%1“ und eine weitere nach „-“</translation>
    </message>
    <message numerus="yes">
        <source>it says it is valid until %1, more than %n day(s) after it was signed</source>
        <translation>
            <numerusform>er gibt an, bis %1 gültig zu sein, mehr als %Ln Tag nach seiner Signatur</numerusform>
            <numerusform>er gibt an, bis %1 gültig zu sein, mehr als %Ln Tage nach seiner Signatur</numerusform>
        </translation>
    </message>
    <message>
        <source>The update feed is not valid at this computer&apos;s time: the system clock says %1; the update feed is valid from %2 to %3. If the clock is wrong, set it right and updates resume by themselves</source>
        <translation>Der Update-Feed ist zur Zeit dieses Computers nicht gültig: die Systemuhr zeigt %1; der Update-Feed ist gültig von %2 bis %3. Wenn die Uhr falsch geht, stellen Sie sie richtig, dann werden Updates von selbst fortgesetzt</translation>
    </message>
    <message>
        <source>The update feed is not valid at this computer&apos;s time: the system clock says %1; the update feed is valid from %2 to %3. If the clock is wrong, set it right and updates resume by themselves; if it is right, the publisher has not renewed the feed, and updates are held back until it does</source>
        <translation>Der Update-Feed ist zur Zeit dieses Computers nicht gültig: die Systemuhr zeigt %1; der Update-Feed ist gültig von %2 bis %3. Wenn die Uhr falsch geht, stellen Sie sie richtig, dann werden Updates von selbst fortgesetzt; geht sie richtig, hat der Herausgeber den Feed nicht erneuert, und Updates werden zurückgehalten, bis er es tut</translation>
    </message>
</context>
<context>
    <name>UpdateInstall</name>
    <message>
        <source>The update archive is unsafe and was not installed: %1 %2</source>
        <extracomment>%1 is a file of the archive, %2 what is wrong with it, a clause that starts with a verb (&quot;has an absolute path&quot;)</extracomment>
        <translation>Das Update-Archiv ist unsicher und wurde nicht installiert: %1 %2</translation>
    </message>
    <message>
        <source>has a path longer than %1 bytes or deeper than %2 folders</source>
        <translation>hat einen Pfad, der länger als %L1 Bytes ist oder tiefer als %L2 Ordner reicht</translation>
    </message>
    <message>
        <source>has an absolute path</source>
        <translation>hat einen absoluten Pfad</translation>
    </message>
    <message>
        <source>climbs out of the folder with &quot;..&quot;</source>
        <translation>verlässt den Ordner mit „..“</translation>
    </message>
    <message>
        <source>is a link to something that is not in the update</source>
        <translation>ist eine Verknüpfung zu etwas, das nicht im Update enthalten ist</translation>
    </message>
    <message>
        <source>is a link that leads outside the application&apos;s folder</source>
        <translation>ist eine Verknüpfung, die aus dem Ordner der Anwendung hinausführt</translation>
    </message>
    <message>
        <source>is a link that leads round in a loop</source>
        <translation>ist eine Verknüpfung, die im Kreis führt</translation>
    </message>
    <message>
        <source>The update archive could not be opened: %1</source>
        <translation>Das Update-Archiv konnte nicht geöffnet werden: %1</translation>
    </message>
    <message>
        <source>The update could not be unpacked: %1 does not exist</source>
        <translation>Das Update konnte nicht entpackt werden: %1 existiert nicht</translation>
    </message>
    <message>
        <source>The update archive is damaged: %1</source>
        <translation>Das Update-Archiv ist beschädigt: %1</translation>
    </message>
    <message>
        <source>takes the number of files past %1</source>
        <translation>bringt die Anzahl der Dateien über %L1</translation>
    </message>
    <message>
        <source>is a hard link, which updates do not use</source>
        <translation>ist ein harter Link, den Updates nicht verwenden</translation>
    </message>
    <message>
        <source>is a link to %1, outside the application&apos;s folder</source>
        <translation>ist eine Verknüpfung zu %1, außerhalb des Ordners der Anwendung</translation>
    </message>
    <message>
        <source>is a device or other special file</source>
        <translation>ist ein Gerät oder eine andere Spezialdatei</translation>
    </message>
    <message>
        <source>takes the unpacked size past %1 MiB</source>
        <translation>bringt die entpackte Größe über %L1 MiB</translation>
    </message>
    <message>
        <source>holds more than its header says</source>
        <translation>enthält mehr, als sein Header angibt</translation>
    </message>
    <message>
        <source>The update could not be unpacked: %1</source>
        <translation>Das Update konnte nicht entpackt werden: %1</translation>
    </message>
    <message>
        <source>%1 holds a %2 of more than %3 KiB, more than clients read of one</source>
        <translation>%1 enthält eine %2 mit mehr als %3 KiB, mehr als Clients davon lesen</translation>
    </message>
    <message>
        <source>%1 is damaged: %2</source>
        <translation>%1 ist beschädigt: %2</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>The delta update cannot be used: %1</source>
        <extracomment>%1 says why, as a clause in lower case whose subject &quot;it&quot; is the delta</extracomment>
        <translation>Das Delta-Update kann nicht verwendet werden: %1</translation>
    </message>
    <message>
        <source>%1 holds %2, which is neither a file, a folder nor a link</source>
        <translation>%1 enthält %2, das weder eine Datei noch ein Ordner noch eine Verknüpfung ist</translation>
    </message>
    <message>
        <source>%1 holds no solvane-manifest.json, so it is no release archive</source>
        <translation>%1 enthält keine solvane-manifest.json und ist daher kein Release-Archiv</translation>
    </message>
    <message>
        <source>zstd could not compress: %1</source>
        <translation>zstd konnte nicht komprimieren: %1</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>its list is not readable (%1)</source>
        <translation>seine Liste ist nicht lesbar (%1)</translation>
    </message>
    <message>
        <source>it lists more than %1 files</source>
        <translation>es führt mehr als %L1 Dateien auf</translation>
    </message>
    <message>
        <source>it lists %1 twice</source>
        <translation>es führt %1 doppelt auf</translation>
    </message>
    <message>
        <source>%1 is of no kind it knows</source>
        <translation>%1 ist von keiner bekannten Art</translation>
    </message>
    <message>
        <source>%1 has no size it could have</source>
        <translation>%1 hat keine mögliche Größe</translation>
    </message>
    <message>
        <source>the entry of %1 is incomplete</source>
        <translation>der Eintrag von %1 ist unvollständig</translation>
    </message>
    <message>
        <source>it makes more than %1 MiB</source>
        <translation>es ergibt mehr als %L1 MiB</translation>
    </message>
    <message>
        <source>the link %1 leads outside the application&apos;s folder</source>
        <translation>die Verknüpfung %1 führt aus dem Ordner der Anwendung hinaus</translation>
    </message>
    <message>
        <source>it does not begin with its list of files</source>
        <translation>es beginnt nicht mit seiner Dateiliste</translation>
    </message>
    <message>
        <source>its list of files is cut short</source>
        <translation>seine Dateiliste ist abgeschnitten</translation>
    </message>
    <message>
        <source>the data of %1 is damaged (%2)</source>
        <translation>die Daten von %1 sind beschädigt (%2)</translation>
    </message>
    <message>
        <source>%1 comes out larger than its listed %2 bytes</source>
        <translation>%1 wird größer als die aufgeführten %L2 Bytes</translation>
    </message>
    <message>
        <source>the data of %1 is cut short</source>
        <translation>die Daten von %1 sind abgeschnitten</translation>
    </message>
    <message>
        <source>%1 does not come out as the delta lists it</source>
        <translation>%1 entsteht nicht so, wie das Delta es aufführt</translation>
    </message>
    <message>
        <source>%1 or %2 does not exist</source>
        <translation>%1 oder %2 existiert nicht</translation>
    </message>
    <message>
        <source>the installed %1 is missing or not a plain file</source>
        <translation>die installierte Datei %1 fehlt oder ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>the installed %1 is not the one the delta was made from</source>
        <translation>die installierte Datei %1 ist nicht die, aus der das Delta erstellt wurde</translation>
    </message>
    <message>
        <source>the folder of %1 cannot be made</source>
        <translation>der Ordner von %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>%1 cannot be made</source>
        <translation>%1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>%1 could not be taken over from the installed version</source>
        <translation>%1 konnte nicht aus der installierten Version übernommen werden</translation>
    </message>
    <message>
        <source>the data of %1 is missing</source>
        <translation>die Daten von %1 fehlen</translation>
    </message>
    <message>
        <source>it holds more than its list says</source>
        <translation>es enthält mehr, als seine Liste angibt</translation>
    </message>
    <message>
        <source>the link %1 cannot be made</source>
        <translation>die Verknüpfung %1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>The update could not be written to disk in %1: %2</source>
        <translation>Das Update konnte nicht in %1 auf die Festplatte geschrieben werden: %2</translation>
    </message>
    <message>
        <source>it names a folder, not a file</source>
        <translation>er bezeichnet einen Ordner, keine Datei</translation>
    </message>
    <message>
        <source>something exists there already</source>
        <translation>dort existiert bereits etwas</translation>
    </message>
    <message>
        <source>The new version could not be put in place: %1</source>
        <translation>Die neue Version konnte nicht an ihren Platz gebracht werden: %1</translation>
    </message>
    <message>
        <source>Replacing the application&apos;s folder in place is not supported on this system</source>
        <translation>Den Ordner der Anwendung an Ort und Stelle zu ersetzen, wird auf diesem System nicht unterstützt</translation>
    </message>
    <message>
        <source>%1 is shared with other software, so this application does not replace it</source>
        <translation>%1 wird mit anderer Software geteilt, daher ersetzt diese Anwendung es nicht</translation>
    </message>
    <message>
        <source>%1 was not installed from this application&apos;s own package (it may be a system package), so it cannot update itself there</source>
        <translation>%1 wurde nicht aus dem eigenen Paket dieser Anwendung installiert (es kann ein Systempaket sein), daher kann sie sich dort nicht selbst aktualisieren</translation>
    </message>
    <message>
        <source>You cannot change %1, so the update cannot be installed there</source>
        <translation>Sie können %1 nicht ändern, daher kann das Update dort nicht installiert werden</translation>
    </message>
    <message>
        <source>The update could not be verified: this build has no update key, so it installs no updates</source>
        <translation>Das Update konnte nicht überprüft werden: dieser Build hat keinen Update-Schlüssel und installiert daher keine Updates</translation>
    </message>
    <message>
        <source>The update could not be verified: this build&apos;s update key is not usable (%1)</source>
        <translation>Das Update konnte nicht überprüft werden: der Update-Schlüssel dieses Builds ist nicht brauchbar (%1)</translation>
    </message>
    <message>
        <source>The update could not be saved: %1</source>
        <translation>Das Update konnte nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <source>The update could not be unpacked into %1</source>
        <translation>Das Update konnte nicht nach %1 entpackt werden</translation>
    </message>
    <message>
        <source>The update was cancelled; nothing was installed</source>
        <translation>Das Update wurde abgebrochen; es wurde nichts installiert</translation>
    </message>
    <message>
        <source>it was verified for another build (its key or channels differ)</source>
        <translation>es wurde für einen anderen Build überprüft (Schlüssel oder Kanäle weichen ab)</translation>
    </message>
    <message>
        <source>the feed that offered it has expired or been replaced</source>
        <translation>der Feed, der es angeboten hat, ist abgelaufen oder wurde ersetzt</translation>
    </message>
    <message>
        <source>version %1 is installed now</source>
        <translation>jetzt ist Version %1 installiert</translation>
    </message>
    <message>
        <source>it changed since it was verified</source>
        <translation>es hat sich seit der Überprüfung verändert</translation>
    </message>
    <message>
        <source>Another copy of this application is installing an update into %1 right now; try again once it has finished</source>
        <translation>Eine andere Instanz dieser Anwendung installiert gerade ein Update nach %1; versuchen Sie es erneut, wenn sie fertig ist</translation>
    </message>
    <message>
        <source>The update is for %1, not %2; it was not installed</source>
        <translation>Das Update ist für %1, nicht für %2; es wurde nicht installiert</translation>
    </message>
    <message>
        <source>The update holds version %1, not the %2 the feed offered; it was not installed</source>
        <translation>Das Update enthält Version %1, nicht die vom Feed angebotene %2; es wurde nicht installiert</translation>
    </message>
    <message>
        <source>The update does not hold the application&apos;s program; it was not installed</source>
        <translation>Das Update enthält das Programm der Anwendung nicht; es wurde nicht installiert</translation>
    </message>
    <message>
        <source>Version %1 was installed meanwhile, so the update to %2 was not</source>
        <translation>Inzwischen wurde Version %1 installiert, daher wurde das Update auf %2 nicht installiert</translation>
    </message>
    <message>
        <source>The update could not be verified: the feed does not give its length</source>
        <translation>Das Update konnte nicht überprüft werden: der Feed gibt seine Länge nicht an</translation>
    </message>
    <message>
        <source>The update is %1 MiB, more than the %2 MiB an update may be; it was not downloaded</source>
        <translation>Das Update ist %L1 MiB groß, mehr als die %L2 MiB, die ein Update haben darf; es wurde nicht heruntergeladen</translation>
    </message>
    <message>
        <source>Version %1 is not known to be newer than the installed version %2: %3 cannot be ordered (%4); nothing was installed</source>
        <translation>Es ist nicht bekannt, ob Version %1 neuer als die installierte Version %2 ist: %3 lässt sich nicht einordnen (%4); es wurde nichts installiert</translation>
    </message>
    <message>
        <source>Version %1 is installed already, which is not older than %2; nothing was installed</source>
        <translation>Version %1 ist bereits installiert und nicht älter als %2; es wurde nichts installiert</translation>
    </message>
    <message>
        <source>The update could not be locked against other installs: neither %1 nor %2 nor this user&apos;s runtime folder holds a lock file of this user&apos;s own</source>
        <translation>Das Update konnte nicht gegen andere Installationen gesperrt werden: weder %1 noch %2 noch der Laufzeitordner dieses Benutzers enthält eine eigene Sperrdatei dieses Benutzers</translation>
    </message>
    <message>
        <source>The manifest in %1 is a link or not a regular file, so it is not trusted</source>
        <translation>Das Manifest in %1 ist eine Verknüpfung oder keine gewöhnliche Datei und wird daher nicht als vertrauenswürdig angesehen</translation>
    </message>
    <message>
        <source>%1 has no %2, so it is not a folder this application installed</source>
        <translation>%1 hat keine %2, ist also kein Ordner, den diese Anwendung installiert hat</translation>
    </message>
    <message>
        <source>The manifest in %1 names its program outside the folder, at %2</source>
        <translation>Das Manifest in %1 nennt sein Programm außerhalb des Ordners, unter %2</translation>
    </message>
    <message>
        <source>The manifest in %1 is not readable</source>
        <translation>Das Manifest in %1 ist nicht lesbar</translation>
    </message>
    <message>
        <source>%1 could not be read</source>
        <translation>%1 konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>Installing updates in place is not supported on this system</source>
        <translation>Updates an Ort und Stelle zu installieren, wird auf diesem System nicht unterstützt</translation>
    </message>
    <message>
        <source>it is a link another user made; give a path without it</source>
        <translation>es ist eine Verknüpfung, die ein anderer Benutzer angelegt hat; geben Sie einen Pfad ohne sie an</translation>
    </message>
    <message>
        <source>the way to it passes through %1, a link another user made; give a path without it</source>
        <translation>der Weg dorthin führt über %1, eine Verknüpfung, die ein anderer Benutzer angelegt hat; geben Sie einen Pfad ohne sie an</translation>
    </message>
    <message>
        <source>The update could not be prepared in %1: %2</source>
        <translation>Das Update konnte nicht in %1 vorbereitet werden: %2</translation>
    </message>
    <message>
        <source>%1 is a Flatpak: its updates come through Flatpak, from your software center or with flatpak update.</source>
        <translation>%1 ist ein Flatpak: Updates kommen über Flatpak, aus Ihrer Softwareverwaltung oder mit flatpak update.</translation>
    </message>
    <message>
        <source>%1 is a Snap: its updates come through Snap, which installs them by itself (snap refresh).</source>
        <translation>%1 ist ein Snap: Updates kommen über Snap, das sie selbst installiert (snap refresh).</translation>
    </message>
    <message>
        <source>%1 was installed with the system&apos;s package manager: its updates come through the system&apos;s software updates.</source>
        <translation>%1 wurde mit der Paketverwaltung des Systems installiert: Updates kommen über die Softwareaktualisierung des Systems.</translation>
    </message>
    <message>
        <source>it is a folder, not a file</source>
        <translation>es ist ein Ordner, keine Datei</translation>
    </message>
    <message>
        <source>it is not a regular file (a FIFO, socket or device), which is never read; give a file</source>
        <translation>es ist keine reguläre Datei (sondern ein FIFO, ein Socket oder ein Gerät), und so etwas wird nie gelesen; geben Sie eine Datei an</translation>
    </message>
    <message>
        <source>its folder is a link or junction, which is never followed</source>
        <translation>sein Ordner ist eine Verknüpfung oder ein Verbindungspunkt, denen nie gefolgt wird</translation>
    </message>
    <message>
        <source>The update could not be locked against other installs: %1 holds no lock file of this user&apos;s own</source>
        <translation>Das Update konnte nicht gegen andere Installationen gesperrt werden: %1 enthält keine eigene Sperrdatei dieses Benutzers</translation>
    </message>
    <message>
        <source>is a link, which a Windows update does not hold</source>
        <translation>ist eine Verknüpfung, die ein Windows-Update nicht enthält</translation>
    </message>
    <message>
        <source>The new version could not be put in place: %1 holds too many folders of version %2; remove the ones no longer used</source>
        <translation>Die neue Version konnte nicht eingesetzt werden: %1 enthält zu viele Ordner der Version %2; entfernen Sie die nicht mehr verwendeten</translation>
    </message>
    <message>
        <source>%1 was not started as its installer set it up (through its launcher, from the version its record names), so it cannot update itself there; install the new version from its download page</source>
        <translation>%1 wurde nicht so gestartet, wie sein Installationsprogramm es eingerichtet hat (über seinen Starter, aus der Version, die sein Eintrag nennt), und kann sich dort daher nicht selbst aktualisieren; installieren Sie die neue Version von ihrer Downloadseite</translation>
    </message>
    <message>
        <source>has a name that Windows reads as something else (a device, a stream or another folder)</source>
        <translation>hat einen Namen, den Windows als etwas anderes liest (ein Gerät, einen Datenstrom oder einen anderen Ordner)</translation>
    </message>
    <message>
        <source>%1 (exit code %2)</source>
        <extracomment>%1 says what went wrong, %2 is the installer&apos;s exit code (1603)</extracomment>
        <translation>%1 (Exit-Code %2)</translation>
    </message>
    <message>
        <source>installed (exit code 0)</source>
        <translation>installiert (Exit-Code 0)</translation>
    </message>
    <message>
        <source>installed; a restart of Windows finishes it (exit code 3010)</source>
        <translation>installiert; ein Neustart von Windows schließt es ab (Exit-Code 3010)</translation>
    </message>
    <message>
        <source>installed; the installer restarted Windows (exit code 1641)</source>
        <translation>installiert; das Installationsprogramm hat Windows neu gestartet (Exit-Code 1641)</translation>
    </message>
    <message>
        <source>the installation was cancelled</source>
        <translation>die Installation wurde abgebrochen</translation>
    </message>
    <message>
        <source>the installer met a fatal error</source>
        <translation>das Installationsprogramm stieß auf einen schwerwiegenden Fehler</translation>
    </message>
    <message>
        <source>another installation was under way</source>
        <translation>eine andere Installation lief gerade</translation>
    </message>
    <message>
        <source>the installer could not open its package</source>
        <translation>das Installationsprogramm konnte sein Paket nicht öffnen</translation>
    </message>
    <message>
        <source>the package is not a valid Windows Installer package</source>
        <translation>das Paket ist kein gültiges Windows-Installer-Paket</translation>
    </message>
    <message>
        <source>the system&apos;s policy forbids this installation</source>
        <translation>die Richtlinien des Systems verbieten diese Installation</translation>
    </message>
    <message>
        <source>the package is not for this kind of Windows</source>
        <translation>das Paket ist nicht für diese Art von Windows</translation>
    </message>
    <message>
        <source>another version of the product is installed</source>
        <translation>eine andere Version des Produkts ist installiert</translation>
    </message>
    <message>
        <source>the installer failed</source>
        <translation>das Installationsprogramm ist fehlgeschlagen</translation>
    </message>
    <message>
        <source>The update is a Windows installer, which this system cannot run; it was not installed</source>
        <translation>Das Update ist ein Windows-Installationsprogramm, das dieses System nicht ausführen kann; es wurde nicht installiert</translation>
    </message>
    <message>
        <source>The installer could not be started: %1</source>
        <translation>Das Installationsprogramm konnte nicht gestartet werden: %1</translation>
    </message>
    <message>
        <source>Version %1 is not newer than the installed version %2; nothing was installed</source>
        <translation>Version %1 ist nicht neuer als die installierte Version %2; es wurde nichts installiert</translation>
    </message>
    <message>
        <source>The update is an installer, and this installation has no %1 to run it with; install it from its download page</source>
        <translation>Das Update ist ein Installationsprogramm, und dieser Installation fehlt %1, um es auszuführen; installieren Sie es von seiner Download-Seite</translation>
    </message>
    <message>
        <source>The update could not be opened: %1</source>
        <translation>Das Update konnte nicht geöffnet werden: %1</translation>
    </message>
    <message>
        <source>The update is not a Windows Installer package that can be read; it was not installed</source>
        <translation>Das Update ist kein lesbares Windows-Installer-Paket; es wurde nicht installiert</translation>
    </message>
    <message>
        <source>The installer could not be prepared in %1</source>
        <translation>Das Installationsprogramm konnte in %1 nicht vorbereitet werden</translation>
    </message>
    <message>
        <source>Version %1 installs for every user of this computer, which needs an administrator&apos;s consent; install it from its download page</source>
        <extracomment>%1 is the version offered</extracomment>
        <translation>Version %1 wird für alle Benutzer dieses Computers installiert, was die Zustimmung eines Administrators braucht; installieren Sie sie von ihrer Download-Seite</translation>
    </message>
    <message>
        <source>The update to version %1 was not installed: %2. This version stays; try again, or install it from its download page.</source>
        <extracomment>%1 is the version, %2 what the installer&apos;s exit code means</extracomment>
        <translation>Das Update auf Version %1 wurde nicht installiert: %2. Diese Version bleibt; versuchen Sie es erneut, oder installieren Sie es von seiner Download-Seite.</translation>
    </message>
    <message>
        <source>The update&apos;s MSI package comes with arguments of its own, which this application does not pass to Windows Installer; it was not installed</source>
        <translation>Das MSI-Paket des Updates bringt eigene Argumente mit, die diese Anwendung nicht an Windows Installer weitergibt; es wurde nicht installiert</translation>
    </message>
    <message>
        <source>The update&apos;s setup program would be given an argument that cannot be passed as it is (%1); it was not installed</source>
        <translation>Das Setup-Programm des Updates bekäme ein Argument, das sich nicht unverändert übergeben lässt (%1); es wurde nicht installiert</translation>
    </message>
</context>
<context>
    <name>UpdateNotification</name>
    <message>
        <source>%1 %2 is ready</source>
        <extracomment>A desktop notification&apos;s title: %1 is the application&apos;s name, %2 the new version</extracomment>
        <translation>%1 %2 ist bereit</translation>
    </message>
    <message>
        <source>The update is installed when you quit %1.</source>
        <extracomment>%1 is the application&apos;s name</extracomment>
        <translation>Das Update wird installiert, wenn Sie %1 beenden.</translation>
    </message>
    <message>
        <source>%1 was updated to version %2</source>
        <extracomment>A desktop notification&apos;s title: %1 is the application&apos;s name, %2 the new version</extracomment>
        <translation>%1 wurde auf Version %2 aktualisiert</translation>
    </message>
    <message>
        <source>The update that was ready has been installed.</source>
        <translation>Das bereitliegende Update wurde installiert.</translation>
    </message>
    <message>
        <source>A critical update for %1</source>
        <extracomment>A desktop notification&apos;s title: %1 is the application&apos;s name</extracomment>
        <translation>Ein kritisches Update für %1</translation>
    </message>
    <message>
        <source>Version %1 fixes a critical problem. Install it as soon as you can.</source>
        <extracomment>%1 is the new version</extracomment>
        <translation>Version %1 behebt ein kritisches Problem. Installieren Sie sie so bald wie möglich.</translation>
    </message>
</context>
<context>
    <name>UpdateServer</name>
    <message>
        <source>Could not reach the update server: connection refused</source>
        <translation>Der Update-Server war nicht erreichbar: Verbindung abgelehnt</translation>
    </message>
    <message>
        <source>Could not reach the update server: the host %1 was not found</source>
        <translation>Der Update-Server war nicht erreichbar: der Host %1 wurde nicht gefunden</translation>
    </message>
    <message>
        <source>The update server closed the connection before the answer was complete</source>
        <translation>Der Update-Server hat die Verbindung geschlossen, bevor die Antwort vollständig war</translation>
    </message>
    <message>
        <source>Could not reach the update server: the connection timed out</source>
        <translation>Der Update-Server war nicht erreichbar: Zeitüberschreitung der Verbindung</translation>
    </message>
    <message>
        <source>The update server&apos;s certificate could not be verified: %1</source>
        <translation>Das Zertifikat des Update-Servers konnte nicht überprüft werden: %1</translation>
    </message>
    <message>
        <source>Could not get the update feed: %1</source>
        <translation>Der Update-Feed konnte nicht abgerufen werden: %1</translation>
    </message>
    <message>
        <source>The update server sent more than %1 MiB, more than was expected</source>
        <translation>Der Update-Server hat mehr als %L1 MiB gesendet, mehr als erwartet</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>The update server took longer than %1 seconds to answer</source>
        <translation>Der Update-Server hat länger als %L1 Sekunden für die Antwort gebraucht</translation>
    </message>
    <message>
        <source>The update server is sending too slowly: fewer than %1 bytes in %2 seconds</source>
        <translation>Der Update-Server sendet zu langsam: weniger als %L1 Bytes in %L2 Sekunden</translation>
    </message>
    <message>
        <source>The update server stopped sending for more than %1 seconds</source>
        <translation>Der Update-Server hat länger als %L1 Sekunden nichts gesendet</translation>
    </message>
    <message>
        <source>The update server answered %1 %2 for %3</source>
        <extracomment>%1 is the HTTP status code, %2 its reason phrase, %3 the address asked for</extracomment>
        <translation>Der Update-Server hat für %3 mit %1 %2 geantwortet</translation>
    </message>
    <message>
        <source>The update server sent a compressed answer that could not be unpacked within the limit of %1 MiB (it expands too far, or is damaged); it was refused</source>
        <translation>Der Update-Server hat eine komprimierte Antwort gesendet, die sich nicht innerhalb der Grenze von %L1 MiB entpacken ließ (sie wird zu groß oder ist beschädigt); sie wurde abgelehnt</translation>
    </message>
    <message>
        <source>The update address %1 is refused: %2</source>
        <translation>Die Update-Adresse %1 wird abgelehnt: %2</translation>
    </message>
    <message>
        <source>The update server redirected to %1, which is refused: %2</source>
        <translation>Der Update-Server hat auf %1 umgeleitet, was abgelehnt wird: %2</translation>
    </message>
    <message>
        <source>Could not reach the update server: %1</source>
        <translation>Der Update-Server war nicht erreichbar: %1</translation>
    </message>
    <message>
        <source>The update server redirected too many times</source>
        <translation>Der Update-Server hat zu oft umgeleitet</translation>
    </message>
    <message>
        <source>The update server redirected to an address that is not secure</source>
        <translation>Der Update-Server hat auf eine unsichere Adresse umgeleitet</translation>
    </message>
    <message>
        <source>The update could not be saved: %1</source>
        <translation>Das Update konnte nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <source>The update server sent another part of the download than was asked for</source>
        <translation>Der Update-Server hat einen anderen Teil des Downloads gesendet als angefordert</translation>
    </message>
    <message>
        <source>The download is larger than the %1 bytes the feed announced; it was not installed</source>
        <translation>Der Download ist größer als die vom Feed angekündigten %L1 Bytes; er wurde nicht installiert</translation>
    </message>
    <message>
        <source>The download is %1 bytes, but the feed announced %2; it was not installed</source>
        <translation>Der Download ist %L1 Bytes groß, der Feed hat aber %L2 angekündigt; er wurde nicht installiert</translation>
    </message>
</context>
<context>
    <name>UpdateVerification</name>
    <message>
        <source>SHA-256 could not be computed</source>
        <translation>SHA-256 konnte nicht berechnet werden</translation>
    </message>
    <message>
        <source>SHA-256 is not available from this system&apos;s OpenSSL</source>
        <translation>SHA-256 ist im OpenSSL dieses Systems nicht verfügbar</translation>
    </message>
    <message>
        <source>it is not the base64 of a 32-byte Ed25519 public key</source>
        <translation>er ist nicht das Base64 eines 32 Byte langen öffentlichen Ed25519-Schlüssels</translation>
    </message>
    <message>
        <source>the signature library did not start</source>
        <translation>die Signaturbibliothek ist nicht gestartet</translation>
    </message>
    <message>
        <source>it is not a point of the Ed25519 group that keys are made in (solvane-release keygen makes a usable one)</source>
        <translation>er ist kein Punkt der Ed25519-Gruppe, in der Schlüssel erzeugt werden (solvane-release keygen erzeugt einen brauchbaren)</translation>
    </message>
    <message>
        <source>The update could not be verified: the signature library did not start</source>
        <translation>Das Update konnte nicht überprüft werden: die Signaturbibliothek ist nicht gestartet</translation>
    </message>
    <message>
        <source>The update could not be verified: this build has no usable update key</source>
        <translation>Das Update konnte nicht überprüft werden: dieser Build hat keinen brauchbaren Update-Schlüssel</translation>
    </message>
    <message>
        <source>The update could not be verified: the feed gives it no signature</source>
        <translation>Das Update konnte nicht überprüft werden: der Feed gibt keine Signatur dafür an</translation>
    </message>
    <message>
        <source>The update could not be verified: its signature is malformed</source>
        <translation>Das Update konnte nicht überprüft werden: seine Signatur ist fehlerhaft</translation>
    </message>
    <message>
        <source>The update could not be verified: %1</source>
        <translation>Das Update konnte nicht überprüft werden: %1</translation>
    </message>
    <message>
        <source>The update could not be verified: its signature does not match the download, so it was not installed</source>
        <translation>Das Update konnte nicht überprüft werden: seine Signatur passt nicht zum Download, daher wurde es nicht installiert</translation>
    </message>
    <message>
        <source>The publisher&apos;s key list could not be read: %1</source>
        <translation>Die Schlüsselliste des Herausgebers konnte nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>%1 has the member &quot;%2&quot;, which this version does not know; an update of this application may read it</source>
        <translation>%1 hat das Element „%2“, das diese Version nicht kennt; ein Update dieser Anwendung kann es vielleicht lesen</translation>
    </message>
    <message>
        <source>it has no %1 role</source>
        <translation>sie hat keine Rolle %1</translation>
    </message>
    <message>
        <source>its %1 role</source>
        <translation>ihre Rolle %1</translation>
    </message>
    <message>
        <source>its %1 role lists no keys</source>
        <translation>ihre Rolle %1 führt keine Schlüssel auf</translation>
    </message>
    <message>
        <source>its %1 role lists %2 keys, more than the %3 a role may have</source>
        <translation>ihre Rolle %1 führt %L2 Schlüssel auf, mehr als die %L3, die eine Rolle haben darf</translation>
    </message>
    <message>
        <source>its %1 role lists a key that is not a string</source>
        <translation>ihre Rolle %1 führt einen Schlüssel auf, der keine Zeichenkette ist</translation>
    </message>
    <message>
        <source>its %1 role lists a key that cannot check signatures: %2</source>
        <translation>ihre Rolle %1 führt einen Schlüssel auf, der keine Signaturen prüfen kann: %2</translation>
    </message>
    <message>
        <source>its %1 role lists the key %2 twice</source>
        <translation>ihre Rolle %1 führt den Schlüssel %2 doppelt auf</translation>
    </message>
    <message>
        <source>the threshold of its %1 role is not a whole number from 1 to the number of its keys (%2)</source>
        <translation>der Schwellenwert ihrer Rolle %1 ist keine ganze Zahl von 1 bis zur Anzahl ihrer Schlüssel (%2)</translation>
    </message>
    <message>
        <source>its expiry is not a date and time in UTC written as 2027-12-16T00:00:00Z</source>
        <translation>ihr Ablaufdatum ist kein Datum mit Uhrzeit in UTC in der Form 2027-12-16T00:00:00Z</translation>
    </message>
    <message>
        <source>the list it signs is not a JSON object</source>
        <translation>die Liste, die sie signiert, ist kein JSON-Objekt</translation>
    </message>
    <message>
        <source>the list</source>
        <translation>die Liste</translation>
    </message>
    <message>
        <source>it is not of the type %1</source>
        <translation>sie ist nicht vom Typ %1</translation>
    </message>
    <message>
        <source>its version is not a whole number from 1 up</source>
        <translation>ihre Version ist keine ganze Zahl ab 1</translation>
    </message>
    <message>
        <source>the key %1 is listed in more than one role; each key has one role</source>
        <translation>der Schlüssel %1 ist in mehr als einer Rolle aufgeführt; jeder Schlüssel hat eine Rolle</translation>
    </message>
    <message>
        <source>it is not JSON (%1 at byte %2)</source>
        <translation>sie ist kein JSON (%1 bei Byte %2)</translation>
    </message>
    <message>
        <source>it is not a JSON object</source>
        <translation>sie ist kein JSON-Objekt</translation>
    </message>
    <message>
        <source>it has no list of signatures</source>
        <translation>sie hat keine Liste von Signaturen</translation>
    </message>
    <message>
        <source>The publisher&apos;s key list kept by this installation (version %1) is not signed by its own root keys; it may have been damaged or changed. Reinstall the application</source>
        <translation>Die von dieser Installation aufbewahrte Schlüsselliste des Herausgebers (Version %1) ist nicht mit ihren eigenen Root-Schlüsseln signiert; sie wurde womöglich beschädigt oder verändert. Installieren Sie die Anwendung neu</translation>
    </message>
    <message>
        <source>The publisher&apos;s key list could not be updated to version %1: %2. This installation keeps the keys it trusts; if this persists, tell the publisher</source>
        <translation>Die Schlüsselliste des Herausgebers konnte nicht auf Version %1 aktualisiert werden: %2. Diese Installation behält die Schlüssel, denen sie vertraut; wenn das Problem bestehen bleibt, informieren Sie den Herausgeber</translation>
    </message>
    <message>
        <source>it is not signed by %1 of the root keys this installation trusts</source>
        <translation>sie ist nicht von %1 der Root-Schlüssel signiert, denen diese Installation vertraut</translation>
    </message>
    <message>
        <source>it is not signed by %1 of the root keys it names itself</source>
        <translation>sie ist nicht von %1 der Root-Schlüssel signiert, die sie selbst nennt</translation>
    </message>
    <message>
        <source>the list offered says it is version %1; lists are followed one version at a time</source>
        <translation>die angebotene Liste gibt an, Version %1 zu sein; Listen werden Version für Version übernommen</translation>
    </message>
    <message>
        <source>The publisher&apos;s key list (version %1) has expired: the system clock says %2; the key list is valid until %3. If the clock is wrong, set it right; otherwise the publisher has to publish a new key list</source>
        <translation>Die Schlüsselliste des Herausgebers (Version %1) ist abgelaufen: die Systemuhr zeigt %2; die Schlüsselliste ist gültig bis %3. Wenn die Uhr falsch geht, stellen Sie sie richtig; andernfalls muss der Herausgeber eine neue Schlüsselliste veröffentlichen</translation>
    </message>
    <message>
        <source>its timestamp cannot be read: %1</source>
        <translation>sein Zeitstempel kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>it carries two timestamps</source>
        <translation>er trägt zwei Zeitstempel</translation>
    </message>
    <message>
        <source>it is not base64</source>
        <translation>er ist kein Base64</translation>
    </message>
    <message>
        <source>what it signs is not a JSON object</source>
        <translation>was er signiert, ist kein JSON-Objekt</translation>
    </message>
    <message>
        <source>it</source>
        <translation>das Dokument</translation>
    </message>
    <message>
        <source>it names no feed by its SHA-256</source>
        <translation>er nennt keinen Feed über dessen SHA-256</translation>
    </message>
    <message>
        <source>the key list version it names is not a whole number from 1 up</source>
        <translation>die Version der Schlüsselliste, die er nennt, ist keine ganze Zahl ab 1</translation>
    </message>
    <message>
        <source>its times are not dates and times in UTC written as 2027-12-16T00:00:00Z</source>
        <translation>seine Zeitangaben sind keine Daten mit Uhrzeit in UTC in der Form 2027-12-16T00:00:00Z</translation>
    </message>
    <message>
        <source>it is not signed by %1 of the release keys in the publisher&apos;s key list (version %2), or it was changed after signing</source>
        <translation>er ist nicht von %1 der Release-Schlüssel in der Schlüsselliste des Herausgebers (Version %2) signiert oder wurde nach dem Signieren verändert</translation>
    </message>
    <message>
        <source>it carries no timestamp; the publisher&apos;s scheduled job has to sign it with the timestamp key</source>
        <translation>er trägt keinen Zeitstempel; der geplante Auftrag des Herausgebers muss ihn mit dem Zeitstempel-Schlüssel signieren</translation>
    </message>
    <message>
        <source>its timestamp is not signed by %1 of the timestamp keys in the publisher&apos;s key list (version %2)</source>
        <translation>sein Zeitstempel ist nicht von %1 der Zeitstempel-Schlüssel in der Schlüsselliste des Herausgebers (Version %2) signiert</translation>
    </message>
    <message>
        <source>its timestamp was made for another version of the feed</source>
        <translation>sein Zeitstempel wurde für eine andere Fassung des Feeds erstellt</translation>
    </message>
    <message>
        <source>its timestamp names the publisher&apos;s key list version %1, but this installation could follow the key lists only to version %2</source>
        <translation>sein Zeitstempel nennt die Version %1 der Schlüsselliste des Herausgebers, diese Installation konnte den Schlüssellisten aber nur bis Version %2 folgen</translation>
    </message>
    <message>
        <source>it is %1 bytes long, more than the %2 it may be</source>
        <translation>die Länge von %L1 Bytes übersteigt die zulässigen %L2</translation>
    </message>
    <message>
        <source>what it signs is missing or not base64</source>
        <translation>der signierte Inhalt fehlt oder ist kein Base64</translation>
    </message>
    <message>
        <source>it carries %1 signatures, more than the %2 it may have</source>
        <translation>%L1 Signaturen sind mehr als die zulässigen %L2</translation>
    </message>
    <message>
        <source>it</source>
        <comment>the feed&apos;s timestamp</comment>
        <translation>er</translation>
    </message>
    <message>
        <source>it is not of the type %1</source>
        <comment>the feed&apos;s timestamp</comment>
        <translation>er ist nicht vom Typ %1</translation>
    </message>
    <message>
        <source>it names the key %1 as a %2 key, which was a root key; a root key never signs in an online role</source>
        <translation>sie nennt den Schlüssel %1 als %2-Schlüssel, der ein Root-Schlüssel war; ein Root-Schlüssel signiert nie in einer Rolle, deren Schlüssel online liegt</translation>
    </message>
</context>
</TS>
