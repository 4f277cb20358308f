<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1">
<context>
    <name>QmlUpdateFacility</name>
    <message>
        <source>The update facility&apos;s options are read when it is made; set them in its declaration.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update facility is made when its declaration is complete; check from then on (in Component.onCompleted, say).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key list %1 cannot be read: give a resource (qrc:/…) or a local file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key list %1 cannot be opened: %2; check the resource&apos;s path (qrc:/…) or the file&apos;s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key list %1 cannot be read: it is empty</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Solvane::UpdatePrompt</name>
    <message>
        <source>%1 MiB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 MiB of %2 MiB (%3 %)</source>
        <extracomment>Received and total mebibytes of a download, and the percentage received</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download: %1</source>
        <extracomment>The size of what installing the update downloads, such as &quot;12 MB&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateCheck</name>
    <message>
        <source>The update feed address is refused: %1</source>
        <extracomment>%1 says why, as a clause in lower case</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No update feed address is set, so there is nothing to check</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>A check interval of %1 seconds is refused: use 0 to turn scheduled checks off, or from %2 to %3 seconds (an hour to a year)</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>The check was cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was updated to version %2, the newest version available.</source>
        <extracomment>%1 is the application&apos;s name, %2 its version</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2 is the newest version available.</source>
        <extracomment>%1 is the application&apos;s name, %2 its version</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> You chose to skip version %1.</source>
        <extracomment>A sentence added to the one before: keep the leading space</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2 is ready and will be installed when you quit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version %1 is no longer offered by the update feed, so it was not installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update feed that offered version %1 has expired or been replaced, so it was not installed; check for updates again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>they are not the notes the publisher signed</source>
        <extracomment>Why release notes could not be loaded: &quot;they&quot; are the notes</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The release notes could not be loaded: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nothing offered it</source>
        <extracomment>Why a staged update was not installed: no feed offered it</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version %1 is installed but could not be started; please start %2 again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UpdateFacility::%1 needs the application object: make the QGuiApplication (or QCoreApplication) first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UpdateFacility::%1 was called from a thread other than the application&apos;s; call it from the thread that runs the application&apos;s event loop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update key in UpdateFacility::Options::publicKey is refused: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UpdateFacility::Options has both a public key and a key list: set the key list only (its release keys sign what the one key signed)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key list in UpdateFacility::Options::setKeyList() is refused: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateDialogModel</name>
    <message>
        <source>Software Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking for updates…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You&apos;re up to date!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A new version of %1 is available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update check failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloading update…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installing update…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update could not be installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2 is available; you have %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This is a critical update.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1.</source>
        <extracomment>The download&apos;s size, as a sentence of its own (&quot;Download: 23 MB.&quot;)</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Install it by hand from its download page.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Install it by hand from the publisher&apos;s site.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No release notes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatically download and install updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip This Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Install on Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Install Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Download Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateFeed</name>
    <message>
        <source>The update feed is not a valid appcast: line %1, column %2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an item nests elements more than %1 deep</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it declares a document type, which an update feed must not do</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the document is not an RSS feed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the feed has more than one channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the feed says more than once when it was signed or until when it is valid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the feed has no channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update feed could not be verified: %1</source>
        <extracomment>%1 says why, as a clause in lower case whose subject &quot;it&quot; is the feed</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>d MMMM yyyy, HH:mm &apos;UTC&apos;</source>
        <extracomment>The day and time a feed was signed or expires, as QLocale::toString formats it.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the signature library did not start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>this build has no usable update key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it carries no signature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it carries %1 signatures, more than the %2 a feed may have</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its signature is malformed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not signed by this application&apos;s publisher, or it was changed after signing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it does not say when it was signed and until when it is valid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it was signed on %1, before the feed already seen here (signed on %2), so it may be an old feed served again to hold updates back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;p&gt;(The release notes go on; this is as much as is shown here.)&lt;/p&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updates cannot be checked for: this application&apos;s version &quot;%1&quot; cannot be ordered against the versions of an update feed (%2). Its publisher can give it a version such as 1.2.3, 1.2.3-beta.1 or 1.2.3+456</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The feed also lists version %1, which could not be compared with this version and was not offered.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 and %2 others</source>
        <extracomment>%1 lists versions, %2 counts the versions not named</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <extracomment>%1 lists versions separated by commas, %2 is the last version</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The feed also lists versions %1, which could not be compared with this version and were not offered.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a valid web address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the address must not carry a user name or password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>plain http is only allowed to this computer&apos;s loopback address (127.0.0.0/8, ::1, or a localhost name that resolves there); use https for %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the address must use https, not %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 resolves to no address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 resolves to %2, not to this computer&apos;s loopback address, so plain http to it is refused; use https</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its %1 has an empty part</source>
        <extracomment>%1 names a part of a version, such as &apos;build after &quot;+&quot;&apos;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its %1 has a number with a leading zero (%2), which has more than one reading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is empty</source>
        <extracomment>Why a version cannot be read: &quot;it&quot; is the version</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is longer than %1 characters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it holds %1, where only letters, digits, &quot;.&quot;, &quot;-&quot; and &quot;+&quot; are read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the character U+%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it has more than one &quot;+&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>build after &quot;+&quot;</source>
        <extracomment>A part of a version, as it fills &quot;its %1 has an empty part&quot;</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pre-release after &quot;-&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it does not start with a number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it has an empty part between dots, or a dot at an end of its numbers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it has a number with a leading zero (%1), which has more than one reading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; after its numbers could mean a later patch as well as a pre-release: write a pre-release as a1, b2 or rc3, or after a hyphen (1.2.3-beta.1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it gives two pre-releases, &quot;%1&quot; and another after &quot;-&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>it says it is valid until %1, more than %n day(s) after it was signed</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>The update feed is not valid at this computer&apos;s time: the system clock says %1; the update feed is valid from %2 to %3. If the clock is wrong, set it right and updates resume by themselves</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update feed is not valid at this computer&apos;s time: the system clock says %1; the update feed is valid from %2 to %3. If the clock is wrong, set it right and updates resume by themselves; if it is right, the publisher has not renewed the feed, and updates are held back until it does</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateInstall</name>
    <message>
        <source>The update archive is unsafe and was not installed: %1 %2</source>
        <extracomment>%1 is a file of the archive, %2 what is wrong with it, a clause that starts with a verb (&quot;has an absolute path&quot;)</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>has a path longer than %1 bytes or deeper than %2 folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>has an absolute path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>climbs out of the folder with &quot;..&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is a link to something that is not in the update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is a link that leads outside the application&apos;s folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is a link that leads round in a loop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update archive could not be opened: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update could not be unpacked: %1 does not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update archive is damaged: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>takes the number of files past %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is a hard link, which updates do not use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is a link to %1, outside the application&apos;s folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is a device or other special file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>takes the unpacked size past %1 MiB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>holds more than its header says</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update could not be unpacked: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds a %2 of more than %3 KiB, more than clients read of one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is damaged: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The delta update cannot be used: %1</source>
        <extracomment>%1 says why, as a clause in lower case whose subject &quot;it&quot; is the delta</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds %2, which is neither a file, a folder nor a link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds no solvane-manifest.json, so it is no release archive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>zstd could not compress: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its list is not readable (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it lists more than %1 files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it lists %1 twice</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is of no kind it knows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has no size it could have</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the entry of %1 is incomplete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it makes more than %1 MiB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the link %1 leads outside the application&apos;s folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it does not begin with its list of files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its list of files is cut short</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the data of %1 is damaged (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 comes out larger than its listed %2 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the data of %1 is cut short</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 does not come out as the delta lists it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 or %2 does not exist</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the installed %1 is missing or not a plain file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the installed %1 is not the one the delta was made from</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the folder of %1 cannot be made</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be made</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 could not be taken over from the installed version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the data of %1 is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it holds more than its list says</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the link %1 cannot be made</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update could not be written to disk in %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it names a folder, not a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>something exists there already</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new version could not be put in place: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replacing the application&apos;s folder in place is not supported on this system</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is shared with other software, so this application does not replace it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was not installed from this application&apos;s own package (it may be a system package), so it cannot update itself there</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You cannot change %1, so the update cannot be installed there</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update could not be verified: this build has no update key, so it installs no updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update could not be verified: this build&apos;s update key is not usable (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update could not be saved: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update could not be unpacked into %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update was cancelled; nothing was installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it was verified for another build (its key or channels differ)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the feed that offered it has expired or been replaced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>version %1 is installed now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it changed since it was verified</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another copy of this application is installing an update into %1 right now; try again once it has finished</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update is for %1, not %2; it was not installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update holds version %1, not the %2 the feed offered; it was not installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update does not hold the application&apos;s program; it was not installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version %1 was installed meanwhile, so the update to %2 was not</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update could not be verified: the feed does not give its length</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update is %1 MiB, more than the %2 MiB an update may be; it was not downloaded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version %1 is not known to be newer than the installed version %2: %3 cannot be ordered (%4); nothing was installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version %1 is installed already, which is not older than %2; nothing was installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update could not be locked against other installs: neither %1 nor %2 nor this user&apos;s runtime folder holds a lock file of this user&apos;s own</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The manifest in %1 is a link or not a regular file, so it is not trusted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has no %2, so it is not a folder this application installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The manifest in %1 names its program outside the folder, at %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The manifest in %1 is not readable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 could not be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installing updates in place is not supported on this system</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is a link another user made; give a path without it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the way to it passes through %1, a link another user made; give a path without it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update could not be prepared in %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is a Flatpak: its updates come through Flatpak, from your software center or with flatpak update.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is a Snap: its updates come through Snap, which installs them by itself (snap refresh).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was installed with the system&apos;s package manager: its updates come through the system&apos;s software updates.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is a folder, not a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a regular file (a FIFO, socket or device), which is never read; give a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its folder is a link or junction, which is never followed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update could not be locked against other installs: %1 holds no lock file of this user&apos;s own</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is a link, which a Windows update does not hold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new version could not be put in place: %1 holds too many folders of version %2; remove the ones no longer used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was not started as its installer set it up (through its launcher, from the version its record names), so it cannot update itself there; install the new version from its download page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>has a name that Windows reads as something else (a device, a stream or another folder)</source>
        <translation></translation>
    </message>
    <message>
        <source>%1 (exit code %2)</source>
        <extracomment>%1 says what went wrong, %2 is the installer&apos;s exit code (1603)</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>installed (exit code 0)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>installed; a restart of Windows finishes it (exit code 3010)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>installed; the installer restarted Windows (exit code 1641)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the installation was cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the installer met a fatal error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another installation was under way</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the installer could not open its package</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the package is not a valid Windows Installer package</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the system&apos;s policy forbids this installation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the package is not for this kind of Windows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another version of the product is installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the installer failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update is a Windows installer, which this system cannot run; it was not installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The installer could not be started: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version %1 is not newer than the installed version %2; nothing was installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update is an installer, and this installation has no %1 to run it with; install it from its download page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update could not be opened: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update is not a Windows Installer package that can be read; it was not installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The installer could not be prepared in %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version %1 installs for every user of this computer, which needs an administrator&apos;s consent; install it from its download page</source>
        <extracomment>%1 is the version offered</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update to version %1 was not installed: %2. This version stays; try again, or install it from its download page.</source>
        <extracomment>%1 is the version, %2 what the installer&apos;s exit code means</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update&apos;s MSI package comes with arguments of its own, which this application does not pass to Windows Installer; it was not installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update&apos;s setup program would be given an argument that cannot be passed as it is (%1); it was not installed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateNotification</name>
    <message>
        <source>%1 %2 is ready</source>
        <extracomment>A desktop notification&apos;s title: %1 is the application&apos;s name, %2 the new version</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update is installed when you quit %1.</source>
        <extracomment>%1 is the application&apos;s name</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was updated to version %2</source>
        <extracomment>A desktop notification&apos;s title: %1 is the application&apos;s name, %2 the new version</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update that was ready has been installed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A critical update for %1</source>
        <extracomment>A desktop notification&apos;s title: %1 is the application&apos;s name</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version %1 fixes a critical problem. Install it as soon as you can.</source>
        <extracomment>%1 is the new version</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateServer</name>
    <message>
        <source>Could not reach the update server: connection refused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not reach the update server: the host %1 was not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update server closed the connection before the answer was complete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not reach the update server: the connection timed out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update server&apos;s certificate could not be verified: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not get the update feed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update server sent more than %1 MiB, more than was expected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update server took longer than %1 seconds to answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update server is sending too slowly: fewer than %1 bytes in %2 seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update server stopped sending for more than %1 seconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update server answered %1 %2 for %3</source>
        <extracomment>%1 is the HTTP status code, %2 its reason phrase, %3 the address asked for</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update server sent a compressed answer that could not be unpacked within the limit of %1 MiB (it expands too far, or is damaged); it was refused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update address %1 is refused: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update server redirected to %1, which is refused: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not reach the update server: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update server redirected too many times</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update server redirected to an address that is not secure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update could not be saved: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update server sent another part of the download than was asked for</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The download is larger than the %1 bytes the feed announced; it was not installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The download is %1 bytes, but the feed announced %2; it was not installed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateVerification</name>
    <message>
        <source>SHA-256 could not be computed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SHA-256 is not available from this system&apos;s OpenSSL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not the base64 of a 32-byte Ed25519 public key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the signature library did not start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a point of the Ed25519 group that keys are made in (solvane-release keygen makes a usable one)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update could not be verified: the signature library did not start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update could not be verified: this build has no usable update key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update could not be verified: the feed gives it no signature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update could not be verified: its signature is malformed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update could not be verified: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update could not be verified: its signature does not match the download, so it was not installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The publisher&apos;s key list could not be read: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has the member &quot;%2&quot;, which this version does not know; an update of this application may read it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it has no %1 role</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its %1 role</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its %1 role lists no keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its %1 role lists %2 keys, more than the %3 a role may have</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its %1 role lists a key that is not a string</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its %1 role lists a key that cannot check signatures: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its %1 role lists the key %2 twice</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the threshold of its %1 role is not a whole number from 1 to the number of its keys (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its expiry is not a date and time in UTC written as 2027-12-16T00:00:00Z</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the list it signs is not a JSON object</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not of the type %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its version is not a whole number from 1 up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key %1 is listed in more than one role; each key has one role</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not JSON (%1 at byte %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a JSON object</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it has no list of signatures</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The publisher&apos;s key list kept by this installation (version %1) is not signed by its own root keys; it may have been damaged or changed. Reinstall the application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The publisher&apos;s key list could not be updated to version %1: %2. This installation keeps the keys it trusts; if this persists, tell the publisher</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not signed by %1 of the root keys this installation trusts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not signed by %1 of the root keys it names itself</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the list offered says it is version %1; lists are followed one version at a time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The publisher&apos;s key list (version %1) has expired: the system clock says %2; the key list is valid until %3. If the clock is wrong, set it right; otherwise the publisher has to publish a new key list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its timestamp cannot be read: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it carries two timestamps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not base64</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>what it signs is not a JSON object</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it names no feed by its SHA-256</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the key list version it names is not a whole number from 1 up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its times are not dates and times in UTC written as 2027-12-16T00:00:00Z</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not signed by %1 of the release keys in the publisher&apos;s key list (version %2), or it was changed after signing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it carries no timestamp; the publisher&apos;s scheduled job has to sign it with the timestamp key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its timestamp is not signed by %1 of the timestamp keys in the publisher&apos;s key list (version %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its timestamp was made for another version of the feed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its timestamp names the publisher&apos;s key list version %1, but this installation could follow the key lists only to version %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is %1 bytes long, more than the %2 it may be</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>what it signs is missing or not base64</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it carries %1 signatures, more than the %2 it may have</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it</source>
        <comment>the feed&apos;s timestamp</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not of the type %1</source>
        <comment>the feed&apos;s timestamp</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it names the key %1 as a %2 key, which was a root key; a root key never signs in an online role</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
