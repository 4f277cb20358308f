<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
<context>
    <name>QmlUpdateFacility</name>
    <message>
        <source>The update facility&apos;s options are read when it is made; set them in its declaration.</source>
        <translation>As opções do recurso de atualização são lidas quando ele é criado; defina-as na declaração dele.</translation>
    </message>
    <message>
        <source>The update facility is made when its declaration is complete; check from then on (in Component.onCompleted, say).</source>
        <translation>O recurso de atualização é criado quando a declaração dele está completa; verifique a partir daí (por exemplo, em Component.onCompleted).</translation>
    </message>
    <message>
        <source>The key list %1 cannot be read: give a resource (qrc:/…) or a local file</source>
        <translation>A lista de chaves %1 não pode ser lida: informe um recurso (qrc:/…) ou um arquivo local</translation>
    </message>
    <message>
        <source>The key list %1 cannot be opened: %2; check the resource&apos;s path (qrc:/…) or the file&apos;s</source>
        <translation>A lista de chaves %1 não pode ser aberta: %2; verifique o caminho do recurso (qrc:/…) ou do arquivo</translation>
    </message>
    <message>
        <source>The key list %1 cannot be read: it is empty</source>
        <translation>A lista de chaves %1 não pode ser lida: está vazia</translation>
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
        <translation>%1 MiB de %2 MiB (%3%)</translation>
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
        <translation>O endereço do feed de atualizações foi recusado: %1</translation>
    </message>
    <message>
        <source>No update feed address is set, so there is nothing to check</source>
        <translation>Nenhum endereço de feed de atualizações foi definido, então não há o que verificar</translation>
    </message>
    <message numerus="yes">
        <source>A check interval of %1 seconds is refused: use 0 to turn scheduled checks off, or from %2 to %3 seconds (an hour to a year)</source>
        <translation>
            <numerusform>Um intervalo de verificação de %L1 segundo foi recusado: use 0 para desativar as verificações programadas, ou de %L2 a %L3 segundos (de uma hora a um ano)</numerusform>
            <numerusform>Um intervalo de verificação de %L1 segundos foi recusado: use 0 para desativar as verificações programadas, ou de %L2 a %L3 segundos (de uma hora a um ano)</numerusform>
        </translation>
    </message>
    <message>
        <source>The check was cancelled</source>
        <translation>A verificação foi cancelada</translation>
    </message>
    <message>
        <source>%1 was updated to version %2, the newest version available.</source>
        <extracomment>%1 is the application&apos;s name, %2 its version</extracomment>
        <translation>%1 foi atualizado para a versão %2, a mais recente disponível.</translation>
    </message>
    <message>
        <source>%1 %2 is the newest version available.</source>
        <extracomment>%1 is the application&apos;s name, %2 its version</extracomment>
        <translation>%1 %2 é a versão mais recente disponível.</translation>
    </message>
    <message>
        <source> You chose to skip version %1.</source>
        <extracomment>A sentence added to the one before: keep the leading space</extracomment>
        <translation> Você escolheu pular a versão %1.</translation>
    </message>
    <message>
        <source>%1 %2 is ready and will be installed when you quit.</source>
        <translation>%1 %2 está pronto e será instalado quando você sair.</translation>
    </message>
    <message>
        <source>Version %1 is no longer offered by the update feed, so it was not installed</source>
        <translation>A versão %1 não é mais oferecida pelo feed de atualizações, por isso não foi instalada</translation>
    </message>
    <message>
        <source>The update feed that offered version %1 has expired or been replaced, so it was not installed; check for updates again</source>
        <translation>O feed de atualizações que oferecia a versão %1 expirou ou foi substituído, por isso ela não foi instalada; procure atualizações novamente</translation>
    </message>
    <message>
        <source>they are not the notes the publisher signed</source>
        <extracomment>Why release notes could not be loaded: &quot;they&quot; are the notes</extracomment>
        <translation>não são as notas que o editor assinou</translation>
    </message>
    <message>
        <source>The release notes could not be loaded: %1</source>
        <translation>As notas de versão não puderam ser carregadas: %1</translation>
    </message>
    <message>
        <source>nothing offered it</source>
        <extracomment>Why a staged update was not installed: no feed offered it</extracomment>
        <translation>nada a ofereceu</translation>
    </message>
    <message>
        <source>Version %1 is installed but could not be started; please start %2 again.</source>
        <translation>A versão %1 foi instalada, mas não pôde ser iniciada; inicie o %2 novamente.</translation>
    </message>
    <message>
        <source>UpdateFacility::%1 needs the application object: make the QGuiApplication (or QCoreApplication) first</source>
        <translation>UpdateFacility::%1 precisa do objeto da aplicação: crie primeiro a QGuiApplication (ou QCoreApplication)</translation>
    </message>
    <message>
        <source>UpdateFacility::%1 was called from a thread other than the application&apos;s; call it from the thread that runs the application&apos;s event loop</source>
        <translation>UpdateFacility::%1 foi chamado de uma thread diferente da thread da aplicação; chame-o da thread que executa o laço de eventos da aplicação</translation>
    </message>
    <message>
        <source>The update key in UpdateFacility::Options::publicKey is refused: %1</source>
        <translation>A chave de atualização em UpdateFacility::Options::publicKey foi recusada: %1</translation>
    </message>
    <message>
        <source>UpdateFacility::Options has both a public key and a key list: set the key list only (its release keys sign what the one key signed)</source>
        <translation>UpdateFacility::Options tem tanto uma chave pública quanto uma lista de chaves: defina apenas a lista de chaves (as chaves de versão dela assinam o que a chave única assinava)</translation>
    </message>
    <message>
        <source>The key list in UpdateFacility::Options::setKeyList() is refused: %1</source>
        <translation>A lista de chaves em UpdateFacility::Options::setKeyList() foi recusada: %1</translation>
    </message>
</context>
<context>
    <name>UpdateDialogModel</name>
    <message>
        <source>Software Update</source>
        <translation>Atualização de software</translation>
    </message>
    <message>
        <source>Checking for updates…</source>
        <translation>Procurando atualizações…</translation>
    </message>
    <message>
        <source>You&apos;re up to date!</source>
        <translation>Você está atualizado!</translation>
    </message>
    <message>
        <source>A new version of %1 is available</source>
        <translation>Uma nova versão do %1 está disponível</translation>
    </message>
    <message>
        <source>Update check failed</source>
        <translation>A verificação de atualizações falhou</translation>
    </message>
    <message>
        <source>Downloading update…</source>
        <translation>Baixando atualização…</translation>
    </message>
    <message>
        <source>Installing update…</source>
        <translation>Instalando atualização…</translation>
    </message>
    <message>
        <source>The update could not be installed</source>
        <translation>A atualização não pôde ser instalada</translation>
    </message>
    <message>
        <source>%1 %2 is available; you have %3.</source>
        <translation>%1 %2 está disponível; você tem a versão %3.</translation>
    </message>
    <message>
        <source>This is a critical update.</source>
        <translation>Esta é uma atualização crítica.</translation>
    </message>
    <message>
        <source>%1.</source>
        <extracomment>The download&apos;s size, as a sentence of its own (&quot;Download: 23 MB.&quot;)</extracomment>
        <translation>%1.</translation>
    </message>
    <message>
        <source>Install it by hand from its download page.</source>
        <translation>Instale-a manualmente pela página de download.</translation>
    </message>
    <message>
        <source>Install it by hand from the publisher&apos;s site.</source>
        <translation>Instale-a manualmente pelo site do editor.</translation>
    </message>
    <message>
        <source>No release notes.</source>
        <translation>Sem notas de versão.</translation>
    </message>
    <message>
        <source>Automatically download and install updates</source>
        <translation>Baixar e instalar atualizações automaticamente</translation>
    </message>
    <message>
        <source>Skip This Version</source>
        <translation>Pular esta versão</translation>
    </message>
    <message>
        <source>Remind Me Later</source>
        <translation>Lembrar mais tarde</translation>
    </message>
    <message>
        <source>Install on Quit</source>
        <translation>Instalar ao sair</translation>
    </message>
    <message>
        <source>Install Update</source>
        <translation>Instalar atualização</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Open Download Page</source>
        <translation>Abrir página de download</translation>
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
        <translation>O feed de atualizações não é um appcast válido: linha %1, coluna %2: %3</translation>
    </message>
    <message>
        <source>an item nests elements more than %1 deep</source>
        <translation>um item aninha elementos a mais de %L1 níveis de profundidade</translation>
    </message>
    <message>
        <source>it declares a document type, which an update feed must not do</source>
        <translation>ele declara um tipo de documento, o que um feed de atualizações não pode fazer</translation>
    </message>
    <message>
        <source>the document is not an RSS feed</source>
        <translation>o documento não é um feed RSS</translation>
    </message>
    <message>
        <source>the feed has more than one channel</source>
        <translation>o feed tem mais de um canal</translation>
    </message>
    <message>
        <source>the feed says more than once when it was signed or until when it is valid</source>
        <translation>o feed informa mais de uma vez quando foi assinado ou até quando é válido</translation>
    </message>
    <message>
        <source>the feed has no channel</source>
        <translation>o feed não tem canal</translation>
    </message>
    <message>
        <source>The update feed could not be verified: %1</source>
        <extracomment>%1 says why, as a clause in lower case whose subject &quot;it&quot; is the feed</extracomment>
        <translation>O feed de atualizações não pôde ser verificado: %1</translation>
    </message>
    <message>
        <source>d MMMM yyyy, HH:mm &apos;UTC&apos;</source>
        <extracomment>The day and time a feed was signed or expires, as QLocale::toString formats it.</extracomment>
        <translation>d &apos;de&apos; MMMM &apos;de&apos; yyyy, HH:mm &apos;UTC&apos;</translation>
    </message>
    <message>
        <source>the signature library did not start</source>
        <translation>a biblioteca de assinaturas não foi iniciada</translation>
    </message>
    <message>
        <source>this build has no usable update key</source>
        <translation>esta compilação não tem uma chave de atualização utilizável</translation>
    </message>
    <message>
        <source>it carries no signature</source>
        <translation>ele não tem assinatura</translation>
    </message>
    <message>
        <source>it carries %1 signatures, more than the %2 a feed may have</source>
        <translation>ele tem %L1 assinaturas, mais do que as %L2 que um feed pode ter</translation>
    </message>
    <message>
        <source>its signature is malformed</source>
        <translation>a assinatura dele está malformada</translation>
    </message>
    <message>
        <source>it is not signed by this application&apos;s publisher, or it was changed after signing</source>
        <translation>ele não foi assinado pelo editor desta aplicação ou foi alterado depois de assinado</translation>
    </message>
    <message>
        <source>it does not say when it was signed and until when it is valid</source>
        <translation>ele não informa quando foi assinado e até quando é válido</translation>
    </message>
    <message>
        <source>it was signed on %1, before the feed already seen here (signed on %2), so it may be an old feed served again to hold updates back</source>
        <translation>ele foi assinado em %1, antes do feed já visto aqui (assinado em %2), então pode ser um feed antigo servido de novo para reter atualizações</translation>
    </message>
    <message>
        <source>&lt;p&gt;(The release notes go on; this is as much as is shown here.)&lt;/p&gt;</source>
        <translation>&lt;p&gt;(As notas de versão continuam; isto é tudo o que é mostrado aqui.)&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Updates cannot be checked for: this application&apos;s version &quot;%1&quot; cannot be ordered against the versions of an update feed (%2). Its publisher can give it a version such as 1.2.3, 1.2.3-beta.1 or 1.2.3+456</source>
        <translation>Não é possível procurar atualizações: a versão &quot;%1&quot; desta aplicação não pode ser comparada com as versões de um feed de atualizações (%2). O editor pode dar a ela uma versão como 1.2.3, 1.2.3-beta.1 ou 1.2.3+456</translation>
    </message>
    <message>
        <source>The feed also lists version %1, which could not be compared with this version and was not offered.</source>
        <translation>O feed também lista a versão %1, que não pôde ser comparada com esta versão e não foi oferecida.</translation>
    </message>
    <message>
        <source>%1 and %2 others</source>
        <extracomment>%1 lists versions, %2 counts the versions not named</extracomment>
        <translation>%1 e outras %2</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <extracomment>%1 lists versions separated by commas, %2 is the last version</extracomment>
        <translation>%1 e %2</translation>
    </message>
    <message>
        <source>The feed also lists versions %1, which could not be compared with this version and were not offered.</source>
        <translation>O feed também lista as versões %1, que não puderam ser comparadas com esta versão e não foram oferecidas.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a valid web address</source>
        <translation>&quot;%1&quot; não é um endereço web válido</translation>
    </message>
    <message>
        <source>the address must not carry a user name or password</source>
        <translation>o endereço não pode conter nome de usuário nem senha</translation>
    </message>
    <message>
        <source>plain http is only allowed to this computer&apos;s loopback address (127.0.0.0/8, ::1, or a localhost name that resolves there); use https for %1</source>
        <translation>http sem criptografia só é permitido para o endereço de loopback deste computador (127.0.0.0/8, ::1 ou um nome localhost que resolva para ele); use https para %1</translation>
    </message>
    <message>
        <source>the address must use https, not %1</source>
        <translation>o endereço deve usar https, não %1</translation>
    </message>
    <message>
        <source>%1 resolves to no address</source>
        <translation>%1 não resolve para nenhum endereço</translation>
    </message>
    <message>
        <source>%1 resolves to %2, not to this computer&apos;s loopback address, so plain http to it is refused; use https</source>
        <translation>%1 resolve para %2, não para o endereço de loopback deste computador, por isso http sem criptografia para ele é recusado; use https</translation>
    </message>
    <message>
        <source>its %1 has an empty part</source>
        <extracomment>%1 names a part of a version, such as &apos;build after &quot;+&quot;&apos;</extracomment>
        <translation>%1 tem um trecho vazio</translation>
    </message>
    <message>
        <source>its %1 has a number with a leading zero (%2), which has more than one reading</source>
        <translation>%1 tem um número com zero à esquerda (%2), que admite mais de uma leitura</translation>
    </message>
    <message>
        <source>it is empty</source>
        <extracomment>Why a version cannot be read: &quot;it&quot; is the version</extracomment>
        <translation>ela está vazia</translation>
    </message>
    <message>
        <source>it is longer than %1 characters</source>
        <translation>ela tem mais de %L1 caracteres</translation>
    </message>
    <message>
        <source>it holds %1, where only letters, digits, &quot;.&quot;, &quot;-&quot; and &quot;+&quot; are read</source>
        <translation>ela contém %1, mas só letras, dígitos, &quot;.&quot;, &quot;-&quot; e &quot;+&quot; são lidos</translation>
    </message>
    <message>
        <source>the character U+%1</source>
        <translation>o caractere U+%1</translation>
    </message>
    <message>
        <source>it has more than one &quot;+&quot;</source>
        <translation>ela tem mais de um &quot;+&quot;</translation>
    </message>
    <message>
        <source>build after &quot;+&quot;</source>
        <extracomment>A part of a version, as it fills &quot;its %1 has an empty part&quot;</extracomment>
        <translation>a parte de build depois de &quot;+&quot;</translation>
    </message>
    <message>
        <source>pre-release after &quot;-&quot;</source>
        <translation>a parte de pré-lançamento depois de &quot;-&quot;</translation>
    </message>
    <message>
        <source>it does not start with a number</source>
        <translation>ela não começa com um número</translation>
    </message>
    <message>
        <source>it has an empty part between dots, or a dot at an end of its numbers</source>
        <translation>ela tem um trecho vazio entre pontos, ou um ponto no início ou no fim dos números</translation>
    </message>
    <message>
        <source>it has a number with a leading zero (%1), which has more than one reading</source>
        <translation>ela tem um número com zero à esquerda (%1), que admite mais de uma leitura</translation>
    </message>
    <message>
        <source>&quot;%1&quot; after its numbers could mean a later patch as well as a pre-release: write a pre-release as a1, b2 or rc3, or after a hyphen (1.2.3-beta.1)</source>
        <translation>&quot;%1&quot; depois dos números pode significar tanto um patch posterior quanto um pré-lançamento: escreva um pré-lançamento como a1, b2 ou rc3, ou depois de um hífen (1.2.3-beta.1)</translation>
    </message>
    <message>
        <source>it gives two pre-releases, &quot;%1&quot; and another after &quot;-&quot;</source>
        <translation>ela indica dois pré-lançamentos, &quot;%1&quot; e outro depois de &quot;-&quot;</translation>
    </message>
    <message numerus="yes">
        <source>it says it is valid until %1, more than %n day(s) after it was signed</source>
        <translation>
            <numerusform>ele diz ser válido até %1, mais de %Ln dia depois de ter sido assinado</numerusform>
            <numerusform>ele diz ser válido até %1, mais de %Ln dias depois de ter sido assinado</numerusform>
        </translation>
    </message>
    <message>
        <source>The update feed is not valid at this computer&apos;s time: the system clock says %1; the update feed is valid from %2 to %3. If the clock is wrong, set it right and updates resume by themselves</source>
        <translation>O feed de atualizações não é válido no horário deste computador: o relógio do sistema indica %1; o feed de atualizações é válido de %2 a %3. Se o relógio estiver errado, acerte-o e as atualizações serão retomadas sozinhas</translation>
    </message>
    <message>
        <source>The update feed is not valid at this computer&apos;s time: the system clock says %1; the update feed is valid from %2 to %3. If the clock is wrong, set it right and updates resume by themselves; if it is right, the publisher has not renewed the feed, and updates are held back until it does</source>
        <translation>O feed de atualizações não é válido no horário deste computador: o relógio do sistema indica %1; o feed de atualizações é válido de %2 a %3. Se o relógio estiver errado, acerte-o e as atualizações serão retomadas sozinhas; se estiver certo, o editor não renovou o feed, e as atualizações ficam retidas até que ele o faça</translation>
    </message>
</context>
<context>
    <name>UpdateInstall</name>
    <message>
        <source>The update archive is unsafe and was not installed: %1 %2</source>
        <extracomment>%1 is a file of the archive, %2 what is wrong with it, a clause that starts with a verb (&quot;has an absolute path&quot;)</extracomment>
        <translation>O arquivo da atualização não é seguro e não foi instalado: %1 %2</translation>
    </message>
    <message>
        <source>has a path longer than %1 bytes or deeper than %2 folders</source>
        <translation>tem um caminho com mais de %L1 bytes ou mais de %L2 pastas de profundidade</translation>
    </message>
    <message>
        <source>has an absolute path</source>
        <translation>tem um caminho absoluto</translation>
    </message>
    <message>
        <source>climbs out of the folder with &quot;..&quot;</source>
        <translation>sai da pasta com &quot;..&quot;</translation>
    </message>
    <message>
        <source>is a link to something that is not in the update</source>
        <translation>é um link para algo que não está na atualização</translation>
    </message>
    <message>
        <source>is a link that leads outside the application&apos;s folder</source>
        <translation>é um link que leva para fora da pasta da aplicação</translation>
    </message>
    <message>
        <source>is a link that leads round in a loop</source>
        <translation>é um link que leva a um ciclo</translation>
    </message>
    <message>
        <source>The update archive could not be opened: %1</source>
        <translation>O arquivo da atualização não pôde ser aberto: %1</translation>
    </message>
    <message>
        <source>The update could not be unpacked: %1 does not exist</source>
        <translation>A atualização não pôde ser descompactada: %1 não existe</translation>
    </message>
    <message>
        <source>The update archive is damaged: %1</source>
        <translation>O arquivo da atualização está danificado: %1</translation>
    </message>
    <message>
        <source>takes the number of files past %1</source>
        <translation>faz o número de arquivos passar de %L1</translation>
    </message>
    <message>
        <source>is a hard link, which updates do not use</source>
        <translation>é um hard link, que atualizações não usam</translation>
    </message>
    <message>
        <source>is a link to %1, outside the application&apos;s folder</source>
        <translation>é um link para %1, fora da pasta da aplicação</translation>
    </message>
    <message>
        <source>is a device or other special file</source>
        <translation>é um dispositivo ou outro arquivo especial</translation>
    </message>
    <message>
        <source>takes the unpacked size past %1 MiB</source>
        <translation>faz o tamanho descompactado passar de %L1 MiB</translation>
    </message>
    <message>
        <source>holds more than its header says</source>
        <translation>contém mais do que o cabeçalho indica</translation>
    </message>
    <message>
        <source>The update could not be unpacked: %1</source>
        <translation>A atualização não pôde ser descompactada: %1</translation>
    </message>
    <message>
        <source>%1 holds a %2 of more than %3 KiB, more than clients read of one</source>
        <translation>%1 contém um %2 com mais de %3 KiB, mais do que os clientes leem de um</translation>
    </message>
    <message>
        <source>%1 is damaged: %2</source>
        <translation>%1 está danificado: %2</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 não pode ser lido: %2</translation>
    </message>
    <message>
        <source>The delta update cannot be used: %1</source>
        <extracomment>%1 says why, as a clause in lower case whose subject &quot;it&quot; is the delta</extracomment>
        <translation>A atualização delta não pode ser usada: %1</translation>
    </message>
    <message>
        <source>%1 holds %2, which is neither a file, a folder nor a link</source>
        <translation>%1 contém %2, que não é arquivo, pasta nem link</translation>
    </message>
    <message>
        <source>%1 holds no solvane-manifest.json, so it is no release archive</source>
        <translation>%1 não contém solvane-manifest.json, portanto não é um arquivo de versão</translation>
    </message>
    <message>
        <source>zstd could not compress: %1</source>
        <translation>o zstd não conseguiu compactar: %1</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1 não pode ser gravado: %2</translation>
    </message>
    <message>
        <source>its list is not readable (%1)</source>
        <translation>a lista dela não pode ser lida (%1)</translation>
    </message>
    <message>
        <source>it lists more than %1 files</source>
        <translation>ela lista mais de %L1 arquivos</translation>
    </message>
    <message>
        <source>it lists %1 twice</source>
        <translation>ela lista %1 duas vezes</translation>
    </message>
    <message>
        <source>%1 is of no kind it knows</source>
        <translation>%1 não é de nenhum tipo conhecido</translation>
    </message>
    <message>
        <source>%1 has no size it could have</source>
        <translation>%1 não tem um tamanho possível</translation>
    </message>
    <message>
        <source>the entry of %1 is incomplete</source>
        <translation>a entrada de %1 está incompleta</translation>
    </message>
    <message>
        <source>it makes more than %1 MiB</source>
        <translation>ela resulta em mais de %L1 MiB</translation>
    </message>
    <message>
        <source>the link %1 leads outside the application&apos;s folder</source>
        <translation>o link %1 leva para fora da pasta da aplicação</translation>
    </message>
    <message>
        <source>it does not begin with its list of files</source>
        <translation>ela não começa com a lista de arquivos</translation>
    </message>
    <message>
        <source>its list of files is cut short</source>
        <translation>a lista de arquivos dela está incompleta</translation>
    </message>
    <message>
        <source>the data of %1 is damaged (%2)</source>
        <translation>os dados de %1 estão danificados (%2)</translation>
    </message>
    <message>
        <source>%1 comes out larger than its listed %2 bytes</source>
        <translation>%1 fica maior do que os %L2 bytes listados</translation>
    </message>
    <message>
        <source>the data of %1 is cut short</source>
        <translation>os dados de %1 estão incompletos</translation>
    </message>
    <message>
        <source>%1 does not come out as the delta lists it</source>
        <translation>%1 não fica como o delta o lista</translation>
    </message>
    <message>
        <source>%1 or %2 does not exist</source>
        <translation>%1 ou %2 não existe</translation>
    </message>
    <message>
        <source>the installed %1 is missing or not a plain file</source>
        <translation>o arquivo instalado %1 está ausente ou não é um arquivo comum</translation>
    </message>
    <message>
        <source>the installed %1 is not the one the delta was made from</source>
        <translation>o arquivo instalado %1 não é aquele a partir do qual o delta foi feito</translation>
    </message>
    <message>
        <source>the folder of %1 cannot be made</source>
        <translation>a pasta de %1 não pode ser criada</translation>
    </message>
    <message>
        <source>%1 cannot be made</source>
        <translation>%1 não pode ser criado</translation>
    </message>
    <message>
        <source>%1 could not be taken over from the installed version</source>
        <translation>%1 não pôde ser aproveitado da versão instalada</translation>
    </message>
    <message>
        <source>the data of %1 is missing</source>
        <translation>os dados de %1 estão ausentes</translation>
    </message>
    <message>
        <source>it holds more than its list says</source>
        <translation>ela contém mais do que a lista indica</translation>
    </message>
    <message>
        <source>the link %1 cannot be made</source>
        <translation>o link %1 não pode ser criado</translation>
    </message>
    <message>
        <source>The update could not be written to disk in %1: %2</source>
        <translation>A atualização não pôde ser gravada no disco em %1: %2</translation>
    </message>
    <message>
        <source>it names a folder, not a file</source>
        <translation>ele indica uma pasta, não um arquivo</translation>
    </message>
    <message>
        <source>something exists there already</source>
        <translation>já existe algo ali</translation>
    </message>
    <message>
        <source>The new version could not be put in place: %1</source>
        <translation>A nova versão não pôde ser colocada no lugar: %1</translation>
    </message>
    <message>
        <source>Replacing the application&apos;s folder in place is not supported on this system</source>
        <translation>Substituir a pasta da aplicação no lugar não é suportado neste sistema</translation>
    </message>
    <message>
        <source>%1 is shared with other software, so this application does not replace it</source>
        <translation>%1 é compartilhado com outros programas, por isso esta aplicação não o substitui</translation>
    </message>
    <message>
        <source>%1 was not installed from this application&apos;s own package (it may be a system package), so it cannot update itself there</source>
        <translation>%1 não foi instalado a partir do pacote próprio desta aplicação (pode ser um pacote do sistema), por isso ela não pode se atualizar ali</translation>
    </message>
    <message>
        <source>You cannot change %1, so the update cannot be installed there</source>
        <translation>Você não pode alterar %1, por isso a atualização não pode ser instalada ali</translation>
    </message>
    <message>
        <source>The update could not be verified: this build has no update key, so it installs no updates</source>
        <translation>A atualização não pôde ser verificada: esta compilação não tem chave de atualização, por isso não instala atualizações</translation>
    </message>
    <message>
        <source>The update could not be verified: this build&apos;s update key is not usable (%1)</source>
        <translation>A atualização não pôde ser verificada: a chave de atualização desta compilação não é utilizável (%1)</translation>
    </message>
    <message>
        <source>The update could not be saved: %1</source>
        <translation>A atualização não pôde ser salva: %1</translation>
    </message>
    <message>
        <source>The update could not be unpacked into %1</source>
        <translation>A atualização não pôde ser descompactada em %1</translation>
    </message>
    <message>
        <source>The update was cancelled; nothing was installed</source>
        <translation>A atualização foi cancelada; nada foi instalado</translation>
    </message>
    <message>
        <source>it was verified for another build (its key or channels differ)</source>
        <translation>ela foi verificada para outra compilação (a chave ou os canais são diferentes)</translation>
    </message>
    <message>
        <source>the feed that offered it has expired or been replaced</source>
        <translation>o feed que a ofereceu expirou ou foi substituído</translation>
    </message>
    <message>
        <source>version %1 is installed now</source>
        <translation>agora a versão %1 está instalada</translation>
    </message>
    <message>
        <source>it changed since it was verified</source>
        <translation>ela mudou desde que foi verificada</translation>
    </message>
    <message>
        <source>Another copy of this application is installing an update into %1 right now; try again once it has finished</source>
        <translation>Outra cópia desta aplicação está instalando uma atualização em %1 agora; tente novamente quando ela terminar</translation>
    </message>
    <message>
        <source>The update is for %1, not %2; it was not installed</source>
        <translation>A atualização é para %1, não para %2; ela não foi instalada</translation>
    </message>
    <message>
        <source>The update holds version %1, not the %2 the feed offered; it was not installed</source>
        <translation>A atualização contém a versão %1, não a %2 que o feed ofereceu; ela não foi instalada</translation>
    </message>
    <message>
        <source>The update does not hold the application&apos;s program; it was not installed</source>
        <translation>A atualização não contém o programa da aplicação; ela não foi instalada</translation>
    </message>
    <message>
        <source>Version %1 was installed meanwhile, so the update to %2 was not</source>
        <translation>A versão %1 foi instalada nesse meio-tempo, por isso a atualização para %2 não foi</translation>
    </message>
    <message>
        <source>The update could not be verified: the feed does not give its length</source>
        <translation>A atualização não pôde ser verificada: o feed não informa o tamanho dela</translation>
    </message>
    <message>
        <source>The update is %1 MiB, more than the %2 MiB an update may be; it was not downloaded</source>
        <translation>A atualização tem %L1 MiB, mais do que os %L2 MiB que uma atualização pode ter; ela não foi baixada</translation>
    </message>
    <message>
        <source>Version %1 is not known to be newer than the installed version %2: %3 cannot be ordered (%4); nothing was installed</source>
        <translation>Não se sabe se a versão %1 é mais recente que a versão instalada %2: %3 não pode ser comparada (%4); nada foi instalado</translation>
    </message>
    <message>
        <source>Version %1 is installed already, which is not older than %2; nothing was installed</source>
        <translation>A versão %1 já está instalada e não é mais antiga que %2; nada foi instalado</translation>
    </message>
    <message>
        <source>The update could not be locked against other installs: neither %1 nor %2 nor this user&apos;s runtime folder holds a lock file of this user&apos;s own</source>
        <translation>A atualização não pôde ser bloqueada contra outras instalações: nem %1 nem %2 nem a pasta de execução deste usuário contém um arquivo de bloqueio do próprio usuário</translation>
    </message>
    <message>
        <source>The manifest in %1 is a link or not a regular file, so it is not trusted</source>
        <translation>O manifesto em %1 é um link ou não é um arquivo comum, por isso não é confiável</translation>
    </message>
    <message>
        <source>%1 has no %2, so it is not a folder this application installed</source>
        <translation>%1 não tem %2, portanto não é uma pasta que esta aplicação instalou</translation>
    </message>
    <message>
        <source>The manifest in %1 names its program outside the folder, at %2</source>
        <translation>O manifesto em %1 indica o programa fora da pasta, em %2</translation>
    </message>
    <message>
        <source>The manifest in %1 is not readable</source>
        <translation>O manifesto em %1 não pode ser lido</translation>
    </message>
    <message>
        <source>%1 could not be read</source>
        <translation>%1 não pôde ser lido</translation>
    </message>
    <message>
        <source>Installing updates in place is not supported on this system</source>
        <translation>Instalar atualizações no lugar não é suportado neste sistema</translation>
    </message>
    <message>
        <source>it is a link another user made; give a path without it</source>
        <translation>é um link criado por outro usuário; informe um caminho sem ele</translation>
    </message>
    <message>
        <source>the way to it passes through %1, a link another user made; give a path without it</source>
        <translation>o caminho até ele passa por %1, um link criado por outro usuário; informe um caminho sem ele</translation>
    </message>
    <message>
        <source>The update could not be prepared in %1: %2</source>
        <translation>A atualização não pôde ser preparada em %1: %2</translation>
    </message>
    <message>
        <source>%1 is a Flatpak: its updates come through Flatpak, from your software center or with flatpak update.</source>
        <translation>%1 é um Flatpak: suas atualizações vêm pelo Flatpak, na sua central de programas ou com flatpak update.</translation>
    </message>
    <message>
        <source>%1 is a Snap: its updates come through Snap, which installs them by itself (snap refresh).</source>
        <translation>%1 é um Snap: suas atualizações vêm pelo Snap, que as instala sozinho (snap refresh).</translation>
    </message>
    <message>
        <source>%1 was installed with the system&apos;s package manager: its updates come through the system&apos;s software updates.</source>
        <translation>%1 foi instalado pelo gerenciador de pacotes do sistema: suas atualizações vêm pelas atualizações de software do sistema.</translation>
    </message>
    <message>
        <source>it is a folder, not a file</source>
        <translation>é uma pasta, não um arquivo</translation>
    </message>
    <message>
        <source>it is not a regular file (a FIFO, socket or device), which is never read; give a file</source>
        <translation>não é um arquivo comum (é um FIFO, soquete ou dispositivo), que nunca é lido; indique um arquivo</translation>
    </message>
    <message>
        <source>its folder is a link or junction, which is never followed</source>
        <translation>sua pasta é um link ou uma junção, que nunca são seguidos</translation>
    </message>
    <message>
        <source>The update could not be locked against other installs: %1 holds no lock file of this user&apos;s own</source>
        <translation>A atualização não pôde ser bloqueada contra outras instalações: %1 não contém um arquivo de bloqueio do próprio usuário</translation>
    </message>
    <message>
        <source>is a link, which a Windows update does not hold</source>
        <translation>é um link, que uma atualização do Windows não contém</translation>
    </message>
    <message>
        <source>The new version could not be put in place: %1 holds too many folders of version %2; remove the ones no longer used</source>
        <translation>Não foi possível colocar a nova versão no lugar: %1 contém pastas demais da versão %2; remova as que não são mais usadas</translation>
    </message>
    <message>
        <source>%1 was not started as its installer set it up (through its launcher, from the version its record names), so it cannot update itself there; install the new version from its download page</source>
        <translation>%1 não foi iniciado como seu instalador o configurou (pelo seu iniciador, a partir da versão que seu registro indica), então não pode se atualizar ali; instale a nova versão a partir da página de download</translation>
    </message>
    <message>
        <source>has a name that Windows reads as something else (a device, a stream or another folder)</source>
        <translation>tem um nome que o Windows lê como outra coisa (um dispositivo, um fluxo ou outra pasta)</translation>
    </message>
    <message>
        <source>%1 (exit code %2)</source>
        <extracomment>%1 says what went wrong, %2 is the installer&apos;s exit code (1603)</extracomment>
        <translation>%1 (código de saída %2)</translation>
    </message>
    <message>
        <source>installed (exit code 0)</source>
        <translation>instalado (código de saída 0)</translation>
    </message>
    <message>
        <source>installed; a restart of Windows finishes it (exit code 3010)</source>
        <translation>instalado; reiniciar o Windows conclui a instalação (código de saída 3010)</translation>
    </message>
    <message>
        <source>installed; the installer restarted Windows (exit code 1641)</source>
        <translation>instalado; o instalador reiniciou o Windows (código de saída 1641)</translation>
    </message>
    <message>
        <source>the installation was cancelled</source>
        <translation>a instalação foi cancelada</translation>
    </message>
    <message>
        <source>the installer met a fatal error</source>
        <translation>o instalador encontrou um erro fatal</translation>
    </message>
    <message>
        <source>another installation was under way</source>
        <translation>outra instalação estava em andamento</translation>
    </message>
    <message>
        <source>the installer could not open its package</source>
        <translation>o instalador não conseguiu abrir seu pacote</translation>
    </message>
    <message>
        <source>the package is not a valid Windows Installer package</source>
        <translation>o pacote não é um pacote válido do Windows Installer</translation>
    </message>
    <message>
        <source>the system&apos;s policy forbids this installation</source>
        <translation>a política do sistema proíbe esta instalação</translation>
    </message>
    <message>
        <source>the package is not for this kind of Windows</source>
        <translation>o pacote não é para este tipo de Windows</translation>
    </message>
    <message>
        <source>another version of the product is installed</source>
        <translation>outra versão do produto está instalada</translation>
    </message>
    <message>
        <source>the installer failed</source>
        <translation>o instalador falhou</translation>
    </message>
    <message>
        <source>The update is a Windows installer, which this system cannot run; it was not installed</source>
        <translation>A atualização é um instalador do Windows, que este sistema não pode executar; ela não foi instalada</translation>
    </message>
    <message>
        <source>The installer could not be started: %1</source>
        <translation>Não foi possível iniciar o instalador: %1</translation>
    </message>
    <message>
        <source>Version %1 is not newer than the installed version %2; nothing was installed</source>
        <translation>A versão %1 não é mais nova que a versão instalada %2; nada foi instalado</translation>
    </message>
    <message>
        <source>The update is an installer, and this installation has no %1 to run it with; install it from its download page</source>
        <translation>A atualização é um instalador, e esta instalação não tem %1 para executá-lo; instale-a pela página de download</translation>
    </message>
    <message>
        <source>The update could not be opened: %1</source>
        <translation>Não foi possível abrir a atualização: %1</translation>
    </message>
    <message>
        <source>The update is not a Windows Installer package that can be read; it was not installed</source>
        <translation>A atualização não é um pacote do Windows Installer legível; ela não foi instalada</translation>
    </message>
    <message>
        <source>The installer could not be prepared in %1</source>
        <translation>Não foi possível preparar o instalador em %1</translation>
    </message>
    <message>
        <source>Version %1 installs for every user of this computer, which needs an administrator&apos;s consent; install it from its download page</source>
        <extracomment>%1 is the version offered</extracomment>
        <translation>A versão %1 é instalada para todos os usuários deste computador, o que exige o consentimento de um administrador; instale-a pela página de download</translation>
    </message>
    <message>
        <source>The update to version %1 was not installed: %2. This version stays; try again, or install it from its download page.</source>
        <extracomment>%1 is the version, %2 what the installer&apos;s exit code means</extracomment>
        <translation>A atualização para a versão %1 não foi instalada: %2. Esta versão continua; tente de novo ou instale-a pela página de download.</translation>
    </message>
    <message>
        <source>The update&apos;s MSI package comes with arguments of its own, which this application does not pass to Windows Installer; it was not installed</source>
        <translation>O pacote MSI da atualização traz argumentos próprios, que este aplicativo não repassa ao Windows Installer; ele não foi instalado</translation>
    </message>
    <message>
        <source>The update&apos;s setup program would be given an argument that cannot be passed as it is (%1); it was not installed</source>
        <translation>O programa de instalação da atualização receberia um argumento que não pode ser passado como está (%1); ele não foi instalado</translation>
    </message>
</context>
<context>
    <name>UpdateNotification</name>
    <message>
        <source>%1 %2 is ready</source>
        <extracomment>A desktop notification&apos;s title: %1 is the application&apos;s name, %2 the new version</extracomment>
        <translation>%1 %2 está pronto</translation>
    </message>
    <message>
        <source>The update is installed when you quit %1.</source>
        <extracomment>%1 is the application&apos;s name</extracomment>
        <translation>A atualização será instalada quando você sair do %1.</translation>
    </message>
    <message>
        <source>%1 was updated to version %2</source>
        <extracomment>A desktop notification&apos;s title: %1 is the application&apos;s name, %2 the new version</extracomment>
        <translation>%1 foi atualizado para a versão %2</translation>
    </message>
    <message>
        <source>The update that was ready has been installed.</source>
        <translation>A atualização que estava pronta foi instalada.</translation>
    </message>
    <message>
        <source>A critical update for %1</source>
        <extracomment>A desktop notification&apos;s title: %1 is the application&apos;s name</extracomment>
        <translation>Uma atualização crítica para o %1</translation>
    </message>
    <message>
        <source>Version %1 fixes a critical problem. Install it as soon as you can.</source>
        <extracomment>%1 is the new version</extracomment>
        <translation>A versão %1 corrige um problema crítico. Instale-a assim que puder.</translation>
    </message>
</context>
<context>
    <name>UpdateServer</name>
    <message>
        <source>Could not reach the update server: connection refused</source>
        <translation>Não foi possível acessar o servidor de atualizações: conexão recusada</translation>
    </message>
    <message>
        <source>Could not reach the update server: the host %1 was not found</source>
        <translation>Não foi possível acessar o servidor de atualizações: o host %1 não foi encontrado</translation>
    </message>
    <message>
        <source>The update server closed the connection before the answer was complete</source>
        <translation>O servidor de atualizações fechou a conexão antes de a resposta estar completa</translation>
    </message>
    <message>
        <source>Could not reach the update server: the connection timed out</source>
        <translation>Não foi possível acessar o servidor de atualizações: a conexão expirou</translation>
    </message>
    <message>
        <source>The update server&apos;s certificate could not be verified: %1</source>
        <translation>O certificado do servidor de atualizações não pôde ser verificado: %1</translation>
    </message>
    <message>
        <source>Could not get the update feed: %1</source>
        <translation>Não foi possível obter o feed de atualizações: %1</translation>
    </message>
    <message>
        <source>The update server sent more than %1 MiB, more than was expected</source>
        <translation>O servidor de atualizações enviou mais de %L1 MiB, mais do que o esperado</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Cancelado</translation>
    </message>
    <message>
        <source>The update server took longer than %1 seconds to answer</source>
        <translation>O servidor de atualizações levou mais de %L1 segundos para responder</translation>
    </message>
    <message>
        <source>The update server is sending too slowly: fewer than %1 bytes in %2 seconds</source>
        <translation>O servidor de atualizações está enviando devagar demais: menos de %L1 bytes em %L2 segundos</translation>
    </message>
    <message>
        <source>The update server stopped sending for more than %1 seconds</source>
        <translation>O servidor de atualizações parou de enviar por mais de %L1 segundos</translation>
    </message>
    <message>
        <source>The update server answered %1 %2 for %3</source>
        <extracomment>%1 is the HTTP status code, %2 its reason phrase, %3 the address asked for</extracomment>
        <translation>O servidor de atualizações respondeu %1 %2 para %3</translation>
    </message>
    <message>
        <source>The update server sent a compressed answer that could not be unpacked within the limit of %1 MiB (it expands too far, or is damaged); it was refused</source>
        <translation>O servidor de atualizações enviou uma resposta compactada que não pôde ser descompactada dentro do limite de %L1 MiB (ela cresce demais ou está danificada); ela foi recusada</translation>
    </message>
    <message>
        <source>The update address %1 is refused: %2</source>
        <translation>O endereço de atualização %1 foi recusado: %2</translation>
    </message>
    <message>
        <source>The update server redirected to %1, which is refused: %2</source>
        <translation>O servidor de atualizações redirecionou para %1, o que foi recusado: %2</translation>
    </message>
    <message>
        <source>Could not reach the update server: %1</source>
        <translation>Não foi possível acessar o servidor de atualizações: %1</translation>
    </message>
    <message>
        <source>The update server redirected too many times</source>
        <translation>O servidor de atualizações redirecionou vezes demais</translation>
    </message>
    <message>
        <source>The update server redirected to an address that is not secure</source>
        <translation>O servidor de atualizações redirecionou para um endereço que não é seguro</translation>
    </message>
    <message>
        <source>The update could not be saved: %1</source>
        <translation>A atualização não pôde ser salva: %1</translation>
    </message>
    <message>
        <source>The update server sent another part of the download than was asked for</source>
        <translation>O servidor de atualizações enviou uma parte do download diferente da solicitada</translation>
    </message>
    <message>
        <source>The download is larger than the %1 bytes the feed announced; it was not installed</source>
        <translation>O download é maior do que os %L1 bytes anunciados pelo feed; ele não foi instalado</translation>
    </message>
    <message>
        <source>The download is %1 bytes, but the feed announced %2; it was not installed</source>
        <translation>O download tem %L1 bytes, mas o feed anunciou %L2; ele não foi instalado</translation>
    </message>
</context>
<context>
    <name>UpdateVerification</name>
    <message>
        <source>SHA-256 could not be computed</source>
        <translation>Não foi possível calcular o SHA-256</translation>
    </message>
    <message>
        <source>SHA-256 is not available from this system&apos;s OpenSSL</source>
        <translation>O SHA-256 não está disponível no OpenSSL deste sistema</translation>
    </message>
    <message>
        <source>it is not the base64 of a 32-byte Ed25519 public key</source>
        <translation>ela não é o base64 de uma chave pública Ed25519 de 32 bytes</translation>
    </message>
    <message>
        <source>the signature library did not start</source>
        <translation>a biblioteca de assinaturas não foi iniciada</translation>
    </message>
    <message>
        <source>it is not a point of the Ed25519 group that keys are made in (solvane-release keygen makes a usable one)</source>
        <translation>ela não é um ponto do grupo Ed25519 em que as chaves são geradas (solvane-release keygen gera uma utilizável)</translation>
    </message>
    <message>
        <source>The update could not be verified: the signature library did not start</source>
        <translation>A atualização não pôde ser verificada: a biblioteca de assinaturas não foi iniciada</translation>
    </message>
    <message>
        <source>The update could not be verified: this build has no usable update key</source>
        <translation>A atualização não pôde ser verificada: esta compilação não tem uma chave de atualização utilizável</translation>
    </message>
    <message>
        <source>The update could not be verified: the feed gives it no signature</source>
        <translation>A atualização não pôde ser verificada: o feed não fornece assinatura para ela</translation>
    </message>
    <message>
        <source>The update could not be verified: its signature is malformed</source>
        <translation>A atualização não pôde ser verificada: a assinatura dela está malformada</translation>
    </message>
    <message>
        <source>The update could not be verified: %1</source>
        <translation>A atualização não pôde ser verificada: %1</translation>
    </message>
    <message>
        <source>The update could not be verified: its signature does not match the download, so it was not installed</source>
        <translation>A atualização não pôde ser verificada: a assinatura dela não corresponde ao download, por isso ela não foi instalada</translation>
    </message>
    <message>
        <source>The publisher&apos;s key list could not be read: %1</source>
        <translation>A lista de chaves do editor não pôde ser lida: %1</translation>
    </message>
    <message>
        <source>%1 has the member &quot;%2&quot;, which this version does not know; an update of this application may read it</source>
        <translation>%1 tem o membro &quot;%2&quot;, que esta versão não conhece; uma atualização desta aplicação talvez consiga lê-lo</translation>
    </message>
    <message>
        <source>it has no %1 role</source>
        <translation>ela não tem a função %1</translation>
    </message>
    <message>
        <source>its %1 role</source>
        <translation>a função %1 dela</translation>
    </message>
    <message>
        <source>its %1 role lists no keys</source>
        <translation>a função %1 dela não lista nenhuma chave</translation>
    </message>
    <message>
        <source>its %1 role lists %2 keys, more than the %3 a role may have</source>
        <translation>a função %1 dela lista %L2 chaves, mais do que as %L3 que uma função pode ter</translation>
    </message>
    <message>
        <source>its %1 role lists a key that is not a string</source>
        <translation>a função %1 dela lista uma chave que não é uma string</translation>
    </message>
    <message>
        <source>its %1 role lists a key that cannot check signatures: %2</source>
        <translation>a função %1 dela lista uma chave que não consegue verificar assinaturas: %2</translation>
    </message>
    <message>
        <source>its %1 role lists the key %2 twice</source>
        <translation>a função %1 dela lista a chave %2 duas vezes</translation>
    </message>
    <message>
        <source>the threshold of its %1 role is not a whole number from 1 to the number of its keys (%2)</source>
        <translation>o limite da função %1 dela não é um número inteiro de 1 até o número de chaves dela (%2)</translation>
    </message>
    <message>
        <source>its expiry is not a date and time in UTC written as 2027-12-16T00:00:00Z</source>
        <translation>a validade dela não é uma data e hora em UTC escrita como 2027-12-16T00:00:00Z</translation>
    </message>
    <message>
        <source>the list it signs is not a JSON object</source>
        <translation>a lista que ela assina não é um objeto JSON</translation>
    </message>
    <message>
        <source>the list</source>
        <translation>a lista</translation>
    </message>
    <message>
        <source>it is not of the type %1</source>
        <translation>ela não é do tipo %1</translation>
    </message>
    <message>
        <source>its version is not a whole number from 1 up</source>
        <translation>a versão dela não é um número inteiro a partir de 1</translation>
    </message>
    <message>
        <source>the key %1 is listed in more than one role; each key has one role</source>
        <translation>a chave %1 aparece em mais de uma função; cada chave tem uma única função</translation>
    </message>
    <message>
        <source>it is not JSON (%1 at byte %2)</source>
        <translation>ela não é JSON (%1 no byte %2)</translation>
    </message>
    <message>
        <source>it is not a JSON object</source>
        <translation>ela não é um objeto JSON</translation>
    </message>
    <message>
        <source>it has no list of signatures</source>
        <translation>ela não tem uma lista de assinaturas</translation>
    </message>
    <message>
        <source>The publisher&apos;s key list kept by this installation (version %1) is not signed by its own root keys; it may have been damaged or changed. Reinstall the application</source>
        <translation>A lista de chaves do editor guardada por esta instalação (versão %1) não está assinada pelas próprias chaves raiz; ela pode ter sido danificada ou alterada. Reinstale a aplicação</translation>
    </message>
    <message>
        <source>The publisher&apos;s key list could not be updated to version %1: %2. This installation keeps the keys it trusts; if this persists, tell the publisher</source>
        <translation>A lista de chaves do editor não pôde ser atualizada para a versão %1: %2. Esta instalação mantém as chaves em que confia; se o problema persistir, avise o editor</translation>
    </message>
    <message>
        <source>it is not signed by %1 of the root keys this installation trusts</source>
        <translation>ela não está assinada por %1 das chaves raiz em que esta instalação confia</translation>
    </message>
    <message>
        <source>it is not signed by %1 of the root keys it names itself</source>
        <translation>ela não está assinada por %1 das chaves raiz que ela mesma indica</translation>
    </message>
    <message>
        <source>the list offered says it is version %1; lists are followed one version at a time</source>
        <translation>a lista oferecida diz ser a versão %1; as listas são seguidas uma versão por vez</translation>
    </message>
    <message>
        <source>The publisher&apos;s key list (version %1) has expired: the system clock says %2; the key list is valid until %3. If the clock is wrong, set it right; otherwise the publisher has to publish a new key list</source>
        <translation>A lista de chaves do editor (versão %1) expirou: o relógio do sistema indica %2; a lista de chaves é válida até %3. Se o relógio estiver errado, acerte-o; caso contrário, o editor precisa publicar uma nova lista de chaves</translation>
    </message>
    <message>
        <source>its timestamp cannot be read: %1</source>
        <translation>o carimbo do tempo dele não pode ser lido: %1</translation>
    </message>
    <message>
        <source>it carries two timestamps</source>
        <translation>ele tem dois carimbos do tempo</translation>
    </message>
    <message>
        <source>it is not base64</source>
        <translation>ele não é base64</translation>
    </message>
    <message>
        <source>what it signs is not a JSON object</source>
        <translation>o que ele assina não é um objeto JSON</translation>
    </message>
    <message>
        <source>it</source>
        <translation>o documento</translation>
    </message>
    <message>
        <source>it names no feed by its SHA-256</source>
        <translation>ele não indica nenhum feed pelo SHA-256</translation>
    </message>
    <message>
        <source>the key list version it names is not a whole number from 1 up</source>
        <translation>a versão da lista de chaves que ele indica não é um número inteiro a partir de 1</translation>
    </message>
    <message>
        <source>its times are not dates and times in UTC written as 2027-12-16T00:00:00Z</source>
        <translation>os horários dele não são datas e horas em UTC escritas como 2027-12-16T00:00:00Z</translation>
    </message>
    <message>
        <source>it is not signed by %1 of the release keys in the publisher&apos;s key list (version %2), or it was changed after signing</source>
        <translation>ele não está assinado por %1 das chaves de versão da lista de chaves do editor (versão %2) ou foi alterado depois de assinado</translation>
    </message>
    <message>
        <source>it carries no timestamp; the publisher&apos;s scheduled job has to sign it with the timestamp key</source>
        <translation>ele não tem carimbo do tempo; a tarefa agendada do editor precisa assiná-lo com a chave de carimbo do tempo</translation>
    </message>
    <message>
        <source>its timestamp is not signed by %1 of the timestamp keys in the publisher&apos;s key list (version %2)</source>
        <translation>o carimbo do tempo dele não está assinado por %1 das chaves de carimbo do tempo da lista de chaves do editor (versão %2)</translation>
    </message>
    <message>
        <source>its timestamp was made for another version of the feed</source>
        <translation>o carimbo do tempo dele foi feito para outra edição do feed</translation>
    </message>
    <message>
        <source>its timestamp names the publisher&apos;s key list version %1, but this installation could follow the key lists only to version %2</source>
        <translation>o carimbo do tempo dele indica a versão %1 da lista de chaves do editor, mas esta instalação só conseguiu seguir as listas de chaves até a versão %2</translation>
    </message>
    <message>
        <source>it is %1 bytes long, more than the %2 it may be</source>
        <translation>o tamanho de %L1 bytes excede os %L2 permitidos</translation>
    </message>
    <message>
        <source>what it signs is missing or not base64</source>
        <translation>o conteúdo assinado está ausente ou não é base64</translation>
    </message>
    <message>
        <source>it carries %1 signatures, more than the %2 it may have</source>
        <translation>%L1 assinaturas são mais do que as %L2 permitidas</translation>
    </message>
    <message>
        <source>it</source>
        <comment>the feed&apos;s timestamp</comment>
        <translation>ele</translation>
    </message>
    <message>
        <source>it is not of the type %1</source>
        <comment>the feed&apos;s timestamp</comment>
        <translation>ele não é do tipo %1</translation>
    </message>
    <message>
        <source>it names the key %1 as a %2 key, which was a root key; a root key never signs in an online role</source>
        <translation>ela indica a chave %1 como chave %2, que já foi uma chave raiz; uma chave raiz nunca assina numa função cuja chave fica online</translation>
    </message>
</context>
</TS>
